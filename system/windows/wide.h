#pragma once
// The core's UTF-8 as the wide strings of the Win32 API, and back.
#include <string>
#include <string_view>

namespace kw::win {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);
// The system's words for a Win32 error code, without the closing period and line end.
std::string systemMessage(unsigned long code);

}  // namespace kw::win
