#include "host/run_settings.h"

#include <filesystem>
#include <variant>

#include "system/system.h"
#include "sim/bounded_file.h"

namespace kw::live {

std::string RunSettings::inUse() const {
  if (ini) return *ini;
  return standIn && !os::exists(folderIni()) ? std::string() : folderIni();
}

std::string RunSettings::text() const {
  if (standIn) return kStandInIni;
  return os::read(ini ? *ini : folderIni()).value_or(std::string());
}

bool findSettings(const std::optional<std::string>& ini, RunSettings& s, std::string& reason) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) {
    reason = "cannot tell the current folder: " + ec.message();
    return false;
  }
  s.folder = os::utf8Name(cwd);
  if (!ini) {
    s.standIn = !os::exists(s.folderIni());
    return true;
  }
  const std::string& name = *ini;
  // Read once here only to refuse what the control should not be given: a
  // folder, a device such as /dev/zero, a file far larger than any INI file.
  auto read = readBoundedFile(name, kMaxIniBytes);
  if (auto* refused = std::get_if<FileRefusal>(&read)) {
    reason = "--ini: " + name + ": " + refused->reason;
    return false;
  }
  s.ini = os::utf8Name(std::filesystem::absolute(os::fsPath(name), ec).lexically_normal());
  return true;
}

}  // namespace kw::live
