#pragma once
// The operations of the simulated components that a scenario can count and
// make fail, under the names the scenario files use for them.
#include <cstddef>
#include <optional>
#include <string_view>

namespace kw {

enum class SimOp {
  CreateServer,
  CreateStation,
  CreateDataAccess,
  Start,
  Connect,
  AddVariable,
  RemoveVariable,
  ErrorStatus,
  ValueWithTimeoutGet,
  ValueWithTimeoutPut,
  ReadValue,
  WriteValue,
  GetText,
  CurrentLanguage,
  ErrMessage,
};
inline constexpr std::size_t kSimOpCount = 15;

// "create-server", "ValueWithTimeout-get", "ReadValue", ...
std::string_view simOpName(SimOp op);
std::optional<SimOp> simOpFromName(std::string_view name);

// The component that raises the op's errors: "VSX", "HmiLanguageLib", "ErrorMessage".
std::u16string_view simOpSource(SimOp op);

// Whether the control uses the op's result, so that a trace shows it.
bool simOpHasResult(SimOp op);

}  // namespace kw
