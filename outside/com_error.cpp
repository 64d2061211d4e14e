/*
 * Builds the exception that carries a run-time error and throws it. Both forms of raise set the
 * control's own source; the one without a text takes it from runtimeDescription.
 */
#include "outside/com_error.h"

namespace kw {

ComError::ComError(std::int32_t number, String description, String source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
  // Reads the member, since the parameter has been moved from. Building the text here lets what()
  // return it without allocating.
  what_ = "error " + std::to_string(number_) + ": " + utf8(description_);
}

String runtimeDescription(std::int32_t number) {
  switch (number) {
    case rt::InvalidCall: return u"Invalid procedure call or argument";
    case rt::Overflow: return u"Overflow";
    case rt::OutOfMemory: return u"Out of memory";
    case rt::SubscriptOutOfRange: return u"Subscript out of range";
    case rt::TypeMismatch: return u"Type mismatch";
    case rt::InternalError: return u"Internal error";
    case rt::ObjectNotSet: return u"Object variable or With block variable not set";
    default: return u"Application-defined or object-defined error";
  }
}

void raise(std::int32_t number) { throw ComError(number, runtimeDescription(number), kRuntimeSource); }

void raise(std::int32_t number, String description) {
  throw ComError(number, std::move(description), kRuntimeSource);
}

}  // namespace kw
