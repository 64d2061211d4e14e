/*
 * Tells devices from files on a disk, first by the name alone and then, for other names, by
 * opening the path and asking for the handle's type.
 */
#include <windows.h>

#include "system/system.h"
#include "system/windows/wide.h"

namespace kw::os {

namespace {

// The names Windows keeps for devices in every folder.
bool reservedName(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // The name ends at its first dot: "C:\logs\nul.txt" gives "nul", which is then compared as
  // "NUL".
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (auto& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

}  // namespace

bool isDevice(const std::string& path) {
  if (reservedName(path) || path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  // Access 0 asks for no right to read or write, and the backup flag lets folders open too.
  HANDLE h = CreateFileW(win::wideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A path that cannot be opened, such as a missing one, counts as no device.
  if (h == INVALID_HANDLE_VALUE) return false;
  bool device = GetFileType(h) != FILE_TYPE_DISK;
  CloseHandle(h);
  return device;
}

}  // namespace kw::os
