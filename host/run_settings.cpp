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
  const std::string& name = *ini;
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    reason = "--ini: " + name + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = "--ini: " + name + " is a folder, not an INI file";
    return false;
  }
  // A device or a pipe could be endless (/dev/zero).
  if (!S_ISREG(st.st_mode)) {
    reason = "--ini: " + name + " is not a regular file";
    return false;
  }
  if (st.st_size > kMaxIniBytes) {
    reason = "--ini: " + name + " is " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(kMaxIniBytes) + " an INI file may have";
    return false;
  }
  s.ini = std::filesystem::absolute(name, ec).lexically_normal().string();
  return true;
}

}  // namespace kw::live
