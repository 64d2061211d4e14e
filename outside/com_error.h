#pragma once
// The one failure that crosses from outside (or from a run-time fault of our
// own) into a guarded procedure: number, description and source, as COM and
// the classic run-time errors carry them.
#include <cstdint>
#include <exception>

#include "outside/text.h"

namespace kw {

class ComError : public std::exception {
 public:
  ComError(std::int32_t number, String description, String source);
  std::int32_t number() const noexcept { return number_; }
  const String& description() const noexcept { return description_; }
  const String& source() const noexcept { return source_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::int32_t number_;
  String description_;
  String source_;
  std::string what_;
};

// Classic run-time error numbers our own code raises.
namespace rt {
inline constexpr std::int32_t InvalidCall = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t InternalError = 51;
inline constexpr std::int32_t ObjectNotSet = 91;
}  // namespace rt

// The source that run-time errors of the control carry.
inline constexpr char16_t kRuntimeSource[] = u"KW_OCR";

// The standard description of a classic run-time error number.
String runtimeDescription(std::int32_t number);

// Raises a classic run-time error of the control.
[[noreturn]] void raise(std::int32_t number);
[[noreturn]] void raise(std::int32_t number, String description);

// A call through an object reference that is nothing is error 91.
template <class P>
auto& deref(const P& pointer) {
  if (!pointer) raise(rt::ObjectNotSet);
  return *pointer;
}

}  // namespace kw
