#include "system/windows/wide.h"

#include <windows.h>

#include "outside/text.h"

namespace kw::win {

// The core's codec, so that a broken byte reads the same here as everywhere
// else; wchar_t is a UTF-16 unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wideFromUtf8(std::string_view utf8) {
  const String text = u16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string utf8FromWide(std::wstring_view wide) {
  return utf8(String(wide.begin(), wide.end()));
}

std::string systemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  if (words.empty()) return "system error " + std::to_string(code);
  return utf8FromWide(words);
}

}  // namespace kw::win
