/*
 * Copies text into BSTRs and converts it to and from the ANSI code page, measuring first and
 * converting second.
 */
#include "com/strings.h"

#include <new>

namespace kw::win {

Bstr::Bstr(StringView text)
    : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()))) {
  // An empty text that fails to allocate stays a null BSTR, which also means empty.
  if (!value_ && !text.empty()) throw std::bad_alloc();
}

std::string toAnsi(StringView text) {
  if (text.empty()) return {};
  auto source = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  // The explicit length keeps embedded nulls and leaves the terminator uncounted; a failure gives
  // 0 and so an empty string.
  int needed = WideCharToMultiByte(CP_ACP, 0, source, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, source, length, out.data(), needed, nullptr, nullptr);
  return out;
}

String fromAnsi(const std::string& bytes) {
  if (bytes.empty()) return {};
  int length = static_cast<int>(bytes.size());
  int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, out.data(), needed);
  return fromWide(out);
}

}  // namespace kw::win
