/*
 * Gives the fuzz targets host services over an in-memory map of files, together with stub
 * components for server, language kit and error reports. A World owns the stubs through its Parts,
 * and its Environment refers to them and to the host. The file operations, except fileExists,
 * first count themselves through fails(), so failAt selects one call by its position in the whole
 * run. Input cuts the fuzzer's bytes into the values that steer a target.
 */
#include "fuzz/memory_world.h"

#include "outside/regional.h"
#include "outside/text.h"

namespace kw::fuzz {
namespace {

class StoppedTimer : public ITimer {
 public:
  explicit StoppedTimer(std::int32_t ms) : interval_(ms) {}
  void setEnabled(bool e) override { enabled_ = e; }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t ms) override { interval_ = ms; }
  std::int32_t interval() const override { return interval_; }

 private:
  std::int32_t interval_;
  bool enabled_ = false;
};

class UnreachableServer : public IVariableServer {
 public:
  std::shared_ptr<IGlobalObject> createGlobal() override { raise(429, u"server unreachable"); }
  std::shared_ptr<IVSXServer> createServer() override { raise(429, u"server unreachable"); }
  std::shared_ptr<IVSXStation> createStation() override { raise(429, u"server unreachable"); }
  std::shared_ptr<IDataAccess> createDataAccess() override { raise(429, u"server unreachable"); }
};

class KeySelector : public ILanguageSelector {
 public:
  Variant GetText(String& key) override { return Variant::str(kitText(key)); }
  Variant textById(const String& key) override { return Variant::str(kitText(key)); }
  Variant CurrentLanguage() override { return Variant::i4(1); }
  // The listener is dropped, so a language change never reaches the code under test.
  void onLanguageChange(std::function<void(std::int32_t)>) override {}
};

class KeyKit : public ILanguageKit {
 public:
  std::shared_ptr<ILanguageSelector> createSelector() override { return std::make_shared<KeySelector>(); }
};

class CountingErrors : public IErrorMessageFactory, public IErrorMessage {
 public:
  std::shared_ptr<IErrorMessage> create() override {
    // Aliasing an empty pointer gives one that refers to this object without owning it: releasing
    // it deletes nothing, so the object must outlive its users.
    return std::shared_ptr<IErrorMessage>(std::shared_ptr<IErrorMessage>{}, this);
  }
  void ErrMessage(double&, String&, String&, const String&, bool) override { ++count; }
  int count = 0;
};

}  // namespace

// The fixed time makes log lines predictable; the markers target spells it out as 02:03:2024;
// 14:03:22.
MemoryHost::MemoryHost() : clock(makeDate(2024, 3, 2, 14, 3, 22)), profile_(*this) {}

// The callback is discarded, so enabling the timer only sets a flag and no tick ever runs.
std::unique_ptr<ITimer> MemoryHost::createTimer(std::int32_t intervalMs, std::function<void()>) {
  return std::make_unique<StoppedTimer>(intervalMs);
}

bool MemoryHost::appendFile(const String& path, const std::string& bytes) {
  // Failing before the map is touched leaves the old content whole. With failAt 2, only the second
  // operation fails and later ones work again.
  if (fails()) return false;
  files[path] += bytes;
  return true;
}

std::int64_t MemoryHost::fileLength(const String& path) {
  if (fails()) return -1;
  auto it = files.find(path);
  return it == files.end() ? -1 : static_cast<std::int64_t>(it->second.size());
}

std::optional<std::string> MemoryHost::readFile(const String& path) {
  if (fails()) return std::nullopt;
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> MemoryHost::readFileFrom(const String& path, std::int64_t offset) {
  if (fails()) return std::nullopt;
  auto it = files.find(path);
  if (it == files.end() || offset < 0) return std::nullopt;
  const auto at = static_cast<std::size_t>(offset);
  // An offset at or past the end yields an empty string, not a failure: of 5 bytes, offset 3 gives
  // the last two and offset 5 none.
  return at < it->second.size() ? it->second.substr(at) : std::string();
}

bool MemoryHost::writeFile(const String& path, const std::string& bytes) {
  if (fails()) return false;
  files[path] = bytes;
  return true;
}

bool MemoryHost::replaceFile(const String& from, const String& to) {
  if (fails()) return false;
  auto it = files.find(from);
  if (it == files.end()) return false;
  // The bytes must be moved out before erase destroys the entry.
  std::string bytes = std::move(it->second);
  files.erase(it);
  files[to] = std::move(bytes);
  return true;
}

bool MemoryHost::removeFile(const String& path) {
  if (fails()) return false;
  return files.erase(path) != 0;
}

std::string MemoryHost::toCodePage(const String& text) { return toWindows1252(text); }
String MemoryHost::fromCodePage(const std::string& bytes) { return fromWindows1252(bytes); }

String kitText(const String& key) { return u"<" + key + u">"; }

struct World::Parts {
  UnreachableServer server;
  KeyKit kit;
  CountingErrors errors;
  ModuleState module;
};

World::World()
    : parts_(std::make_unique<Parts>()),
      env{host, parts_->server, parts_->kit, parts_->errors, parts_->module} {
  daten.env = &env;
  daten.OrtPraefix = u"OCR";
  selector = parts_->kit.createSelector();
}

// Defined here because destroying parts_ needs the complete Parts type.
World::~World() = default;

int World::reports() const { return parts_->errors.count; }

std::string Input::field() {
  std::string out;
  while (pos_ < size_ && data_[pos_] != 0) out.push_back(static_cast<char>(data_[pos_++]));
  // Consumes the 0 byte without returning it: 41 00 42 gives "A", then "B".
  if (pos_ < size_) ++pos_;
  return out;
}

std::string Input::rest() {
  std::string out(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
  pos_ = size_;
  return out;
}

String latin1(const std::string& bytes) {
  String out;
  out.reserve(bytes.size());
  // Unsigned, so that byte E4 becomes 00E4 and is not sign-extended to FFE4.
  for (unsigned char c : bytes) out.push_back(static_cast<char16_t>(c));
  return out;
}

}  // namespace kw::fuzz
