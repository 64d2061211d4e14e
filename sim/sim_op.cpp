/*
 * Gives each operation its scenario name, its error source and whether its result is traced, and
 * finds an operation by its name.
 */
#include "sim/sim_op.h"

#include <array>

namespace kw {
namespace {
// The position is the enum value: GetText is 12 and so is its name. Too few names would still
// compile, leaving empty ones at the end.
constexpr std::array<std::string_view, kSimOpCount> kNames = {
    "create-server",        "create-station",       "create-dataaccess", "Start",        "Connect",
    "AddVariable",          "RemoveVariable",       "ErrorStatus",       "ValueWithTimeout-get",
    "ValueWithTimeout-put", "ReadValue",            "WriteValue",        "GetText",      "CurrentLanguage",
    "ErrMessage",
};
}  // namespace

std::string_view simOpName(SimOp op) { return kNames[static_cast<std::size_t>(op)]; }

std::optional<SimOp> simOpFromName(std::string_view name) {
  for (std::size_t i = 0; i < kSimOpCount; ++i)
    if (kNames[i] == name) return static_cast<SimOp>(i);
  return std::nullopt;
}

std::u16string_view simOpSource(SimOp op) {
  switch (op) {
    case SimOp::GetText:
    case SimOp::CurrentLanguage: return u"HmiLanguageLib";
    case SimOp::ErrMessage: return u"ErrorMessage";
    default: return u"VSX";
  }
}

bool simOpHasResult(SimOp op) {
  switch (op) {
    case SimOp::ErrorStatus:
    case SimOp::ValueWithTimeoutGet:
    case SimOp::ReadValue:
    case SimOp::GetText:
    case SimOp::CurrentLanguage: return true;
    // Start returns a Variant too, but lands here, so its record carries no result.
    default: return false;
  }
}

}  // namespace kw
