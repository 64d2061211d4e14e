#include "host/run_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "posix/posix_files.h"

namespace kw::live {

std::string RunSettings::inUse() const {
  if (ini) return *ini;
  return standIn && !posixExists(folderIni()) ? std::string() : folderIni();
}

std::string RunSettings::text() const {
  if (standIn) return kStandInIni;
  return posixRead(ini ? *ini : folderIni()).value_or(std::string());
}

bool checkInputFile(const std::string& option, const std::string& name, std::int64_t maxBytes, const std::string& what,
                    std::string& reason) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    reason = option + ": " + name + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = option + ": " + name + " is a folder, not " + what;
    return false;
  }
  // A device or a pipe could be endless (/dev/zero).
  if (!S_ISREG(st.st_mode)) {
    reason = option + ": " + name + " is not a regular file";
    return false;
  }
  if (st.st_size > maxBytes) {
    reason = option + ": " + name + " is " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(maxBytes) + " " + what + " may have";
    return false;
  }
  return true;
}

bool findSettings(const std::optional<std::string>& ini, RunSettings& s, std::string& reason) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) {
    reason = "cannot tell the current folder: " + ec.message();
    return false;
  }
  s.folder = cwd.string();
  if (!ini) {
    s.standIn = !posixExists(s.folderIni());
    return true;
  }
  if (!checkInputFile("--ini", *ini, kMaxIniBytes, "an INI file", reason)) return false;
  s.ini = std::filesystem::absolute(*ini, ec).lexically_normal().string();
  return true;
}

}  // namespace kw::live
