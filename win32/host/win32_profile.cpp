#include "host/win32_profile.h"

#include <windows.h>

#include <vector>

#include "com/strings.h"

namespace kw::win {

std::uint32_t Win32Profile::getInt(const String& section, const String& key, std::int32_t defaultValue,
                                   const String& file) {
  return GetPrivateProfileIntA(toAnsi(section).c_str(), toAnsi(key).c_str(), defaultValue, toAnsi(file).c_str());
}

String Win32Profile::getString(const String& section, const String& key, const String& defaultValue,
                               std::uint32_t size, const String& file) {
  if (size == 0) return {};
  std::vector<char> buffer(size, '\0');
  // The function strips trailing blanks from the default; Wine keeps one of
  // a default made of blanks only. Stripping them first gives the same
  // answer on both.
  String stripped = defaultValue;
  while (!stripped.empty() && stripped.back() == u' ') stripped.pop_back();
  DWORD length = GetPrivateProfileStringA(toAnsi(section).c_str(), toAnsi(key).c_str(), toAnsi(stripped).c_str(),
                                          buffer.data(), size, toAnsi(file).c_str());
  if (length >= size) length = size - 1;
  return fromAnsi(std::string(buffer.data(), length));
}

std::int32_t Win32Profile::writeString(const String& section, const String& key, const String& value,
                                       const String& file) {
  return WritePrivateProfileStringA(toAnsi(section).c_str(), toAnsi(key).c_str(), toAnsi(value).c_str(),
                                    toAnsi(file).c_str());
}

}  // namespace kw::win
