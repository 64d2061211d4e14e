#pragma once
// The control's UTF-16 strings as the Windows wide strings and BSTRs they
// already are in memory, and an owning BSTR.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "outside/text.h"

namespace kw::win {

inline std::wstring wide(StringView text) { return std::wstring(text.begin(), text.end()); }
inline String fromWide(const wchar_t* text, std::size_t length) {
  return String(reinterpret_cast<const char16_t*>(text), length);
}
inline String fromWide(const std::wstring& text) { return fromWide(text.data(), text.size()); }
// A BSTR may be null, which means the empty string.
inline String fromBstr(BSTR text) { return text ? fromWide(text, SysStringLen(text)) : String(); }

// Text in the system's ANSI code page and back.
std::string toAnsi(StringView text);
String fromAnsi(const std::string& bytes);

// Owns one BSTR; a null BSTR is the empty string.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(StringView text);
  explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~Bstr() { SysFreeString(value_); }

  BSTR get() const { return value_; }
  BSTR* out() {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  // Hands the BSTR to a caller that frees it.
  BSTR release() { return std::exchange(value_, nullptr); }
  String text() const { return fromBstr(value_); }

 private:
  BSTR value_ = nullptr;
};

}  // namespace kw::win
