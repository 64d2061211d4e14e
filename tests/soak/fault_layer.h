#pragma once
// A layer between the control and the simulated outside components that
// fails any operation on demand and writes every call, with its value and
// outcome, into a journal. The soak's invariants are read from the journal.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "outside/error_message.h"
#include "outside/language_kit.h"
#include "outside/variable_server.h"

namespace kw::soak {

enum class Op {
  CreateGlobal,
  CreateServer,
  CreateStation,
  CreateDataAccess,
  Start,
  ErrorStatus,
  Connect,
  AddVariable,
  RemoveVariable,
  GetValue,  // ValueWithTimeout read
  PutValue,  // ValueWithTimeout write
  ReadValue,
  WriteValue,
  GetText,
  CurrentLanguage,
  ErrMessage,
  Count
};
inline constexpr int kOpCount = static_cast<int>(Op::Count);
const char* opName(Op op);

struct Event {
  Op op;
  String name;    // variable or key
  Variant value;  // read, written or returned
  bool ok;
};

class Faults {
 public:
  void setFailing(Op op, bool failing) { failing_[static_cast<int>(op)] = failing; }
  bool failing(Op op) const { return failing_[static_cast<int>(op)]; }
  // ReadValue and WriteValue of one variable only.
  void setFailingVariable(const String& name, bool failing);
  void healAll();

  // Throws the simulated error when op (on that variable) is failing; the
  // journal keeps the value that the call tried to write.
  void check(Op op, const String& name = {}, const Variant& attempted = Variant());
  void record(Op op, const String& name, Variant value, bool ok) {
    journal.push_back({op, name, std::move(value), ok});
  }
  std::vector<Event> journal;

 private:
  std::array<bool, kOpCount> failing_{};
  std::set<String> failingVariables_;
};

// The simulated failure: a COM error as the components raise it.
inline constexpr std::int32_t kSimulatedError = -2147467259;  // E_FAIL

class FaultServer : public IVariableServer {
 public:
  FaultServer(IVariableServer& inner, Faults& faults) : inner_(inner), faults_(faults) {}
  std::shared_ptr<IGlobalObject> createGlobal() override;
  std::shared_ptr<IVSXServer> createServer() override;
  std::shared_ptr<IVSXStation> createStation() override;
  std::shared_ptr<IDataAccess> createDataAccess() override;

 private:
  IVariableServer& inner_;
  Faults& faults_;
};

class FaultKit : public ILanguageKit {
 public:
  FaultKit(ILanguageKit& inner, Faults& faults) : inner_(inner), faults_(faults) {}
  std::shared_ptr<ILanguageSelector> createSelector() override;

 private:
  ILanguageKit& inner_;
  Faults& faults_;
};

class FaultErrors : public IErrorMessageFactory {
 public:
  FaultErrors(IErrorMessageFactory& inner, Faults& faults) : inner_(inner), faults_(faults) {}
  std::shared_ptr<IErrorMessage> create() override;

 private:
  IErrorMessageFactory& inner_;
  Faults& faults_;
};

}  // namespace kw::soak
