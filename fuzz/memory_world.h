#pragma once
// A small world for the fuzz targets: host services whose files live in
// memory (no disk, so a target runs thousands of inputs a second), a server
// that cannot be reached, a kit whose texts are derived from their keys and
// an error component that only counts. Any file operation can be made to fail.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "control/environment.h"
#include "control/record.h"
#include "support/private_profile.h"

namespace kw::fuzz {

class MemoryHost : public IHostServices {
 public:
  MemoryHost();

  void processMessages() override {}
  void messageBox(const String&) override { ++messageBoxes; }
  std::unique_ptr<ITimer> createTimer(std::int32_t intervalMs, std::function<void()>) override;
  double now() override { return clock; }
  RegionalSettings regional() override { return RegionalSettings::german(); }
  bool appendFile(const String& path, const std::string& bytes) override;
  std::int64_t fileLength(const String& path) override;
  std::optional<std::string> readFile(const String& path) override;
  std::optional<std::string> readFileFrom(const String& path, std::int64_t offset) override;
  bool writeFile(const String& path, const std::string& bytes) override;
  bool replaceFile(const String& from, const String& to) override;
  bool removeFile(const String& path) override;
  bool fileExists(const String& path) override { return files.count(path) != 0; }
  std::string toCodePage(const String& text) override;
  String fromCodePage(const std::string& bytes) override;
  IPrivateProfile& privateProfile() override { return profile_; }
  std::unique_ptr<IProcess> startProcess(const CommandLine&) override { return nullptr; }
  String textEditor() override { return u"C:\\Windows\\System32\\notepad.exe"; }
  String moduleFolder() override { return u"C:\\kw"; }
  String moduleBaseName() override { return u"KW_OCR"; }

  std::map<String, std::string> files;
  double clock;
  int messageBoxes = 0;
  // The file operation with this number (counted from 1 over all of them)
  // fails; 0: none fails.
  int failAt = 0;
  int operations = 0;

 private:
  bool fails() { return ++operations == failAt; }
  PortablePrivateProfile profile_;
};

// The language selector's text of a key: the key between angle brackets.
String kitText(const String& key);

class World {
  struct Parts;
  std::unique_ptr<Parts> parts_;  // first: env refers into it

 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  MemoryHost host;
  Environment env;
  SchnittstellenDaten daten;
  std::shared_ptr<ILanguageSelector> selector;
  int reports() const;
};

// Splits fuzz input into fields as it is consumed.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The bytes up to the next 0 byte (or the end), as bytes.
  std::string field();
  // The rest of the input.
  std::string rest();
  bool empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Latin-1 bytes to UTF-16 code units, one each.
String latin1(const std::string& bytes);

}  // namespace kw::fuzz
