#pragma once
// The shape check of the code template.
#include <cstdint>

#include "control/environment.h"
#include "outside/variant.h"

namespace kw {

std::int16_t CheckVar(const Variant& value, std::int16_t bound, const String& Ort, Environment& env);

}  // namespace kw
