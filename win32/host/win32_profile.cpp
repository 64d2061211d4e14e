#include "host/win32_profile.h"

#include <windows.h>

#include <vector>

#include "com/strings.h"

namespace kw::win {

std::uint32_t Win32Profile::getInt(const String& section, const String& key, std::int32_t defaultValue,
                                   const String& file) {
  return GetPrivateProfileIntW(wide(section).c_str(), wide(key).c_str(), defaultValue, wide(file).c_str());
}

String Win32Profile::getString(const String& section, const String& key, const String& defaultValue,
                               std::uint32_t size, const String& file) {
  if (size == 0) return {};
  std::vector<wchar_t> buffer(size, L'\0');
  // The function strips trailing blanks from the default; Wine keeps one of
  // a default made of blanks only. Stripping them first gives the same
  // answer on both.
  String stripped = defaultValue;
  while (!stripped.empty() && stripped.back() == u' ') stripped.pop_back();
  DWORD length = GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(stripped).c_str(),
                                          buffer.data(), size, wide(file).c_str());
  if (length >= size) length = size - 1;
  return fromWide(buffer.data(), length);
}

std::int32_t Win32Profile::writeString(const String& section, const String& key, const String& value,
                                       const String& file) {
  // Windows refuses to write a read-only file; Wine writes it for root.
  DWORD attributes = GetFileAttributesW(wide(file).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(value).c_str(),
                                    wide(file).c_str());
}

}  // namespace kw::win
