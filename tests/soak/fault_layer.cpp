/*
 * Puts wrappers around the simulated objects so that a soak run can make single operations fail
 * and keep a record of how each wrapped call ended. A call first asks Faults::check, which may
 * throw in place of the real call; then the inner object does the work, and its result or error is
 * recorded and handed on unchanged. The factories at the end create the inner objects and return
 * them wrapped, except for the server object, which is passed on as it is. Wrappers own their
 * inner object but hold Faults by reference, so Faults must outlive them.
 */
#include "tests/soak/fault_layer.h"

#include "outside/com_error.h"

namespace kw::soak {

// The table is indexed by the numeric value of Op, so its order must follow the enumeration; a new
// Op needs its name at the same position. The name also ends up in the simulated error text.
const char* opName(Op op) {
  static const char* const names[] = {"create-global", "create-server", "create-station", "create-dataaccess",
                                      "Start", "ErrorStatus", "Connect", "AddVariable", "RemoveVariable",
                                      "ValueWithTimeout-get", "ValueWithTimeout-put", "ReadValue", "WriteValue",
                                      "GetText", "CurrentLanguage", "ErrMessage"};
  return names[static_cast<int>(op)];
}

// The names form a set, so marking a variable twice still needs only one call with false to clear
// it.
void Faults::setFailingVariable(const String& name, bool failing) {
  if (failing) failingVariables_.insert(name);
  else failingVariables_.erase(name);
}

// Ends both kinds of fault, whole operations and single variables.
void Faults::healAll() {
  failing_.fill(false);
  failingVariables_.clear();
}

// Throws if the operation is switched to fail, or if a read or write through the global object
// names a failing variable. If it returns, nothing has been recorded yet.
void Faults::check(Op op, const String& name, const Variant& attempted) {
  bool fails = failing(op);
  // Only ReadValue and WriteValue look at the variable names; a GetValue or PutValue with the same
  // name still passes.
  if (!fails && (op == Op::ReadValue || op == Op::WriteValue)) fails = failingVariables_.count(name) != 0;
  if (!fails) return;
  // Recorded before the throw, since the caller has no other chance: journaled does not catch
  // errors from here.
  record(op, name, attempted, false);
  throw ComError(kSimulatedError, u"Simulated failure of " + u16(opName(op)), u"Soak");
}

namespace {

// Runs the inner call; records its outcome, and passes its error on.
template <class F>
auto journaled(Faults& faults, Op op, const String& name, F&& call, const Variant& attempted = Variant()) {
  // Stays outside the try block. Inside it, a simulated failure would be recorded twice, once by
  // check and once by the handler.
  faults.check(op, name, attempted);
  try {
    // Success is left to the caller to record, because what belongs in the record differs: a value
    // read, a value written or nothing. This form also works for calls that return void.
    return call();
  } catch (...) {
    faults.record(op, name, attempted, false);
    // A bare throw passes on the original exception with its type and contents.
    throw;
  }
}

class FaultGlobal : public IGlobalObject {
 public:
  FaultGlobal(std::shared_ptr<IGlobalObject> inner, Faults& f) : inner_(std::move(inner)), f_(f) {}
  std::int32_t WriteValue(const String& name, const Variant& value) override {
    // The value goes along as attempted, so a failed write is recorded with what it tried to
    // write; a failed read has only an empty value.
    auto r = journaled(f_, Op::WriteValue, name, [&] { return inner_->WriteValue(name, value); }, value);
    f_.record(Op::WriteValue, name, value, true);
    return r;
  }
  Variant ReadValue(const String& name) override {
    Variant v = journaled(f_, Op::ReadValue, name, [&] { return inner_->ReadValue(name); });
    f_.record(Op::ReadValue, name, v, true);
    return v;
  }

 private:
  std::shared_ptr<IGlobalObject> inner_;
  Faults& f_;
};

class FaultStation : public IVSXStation {
 public:
  FaultStation(std::shared_ptr<IVSXStation> inner, Faults& f) : inner_(std::move(inner)), f_(f) {}
  Variant Start() override {
    Variant v = journaled(f_, Op::Start, {}, [&] { return inner_->Start(); });
    f_.record(Op::Start, {}, v, true);
    return v;
  }
  Variant ErrorStatus(String& stationName, std::int16_t& timeout) override {
    // stationName is passed by reference to the inner call as well, so the record afterwards shows
    // the name as that call left it.
    Variant v = journaled(f_, Op::ErrorStatus, stationName, [&] { return inner_->ErrorStatus(stationName, timeout); });
    f_.record(Op::ErrorStatus, stationName, v, true);
    return v;
  }

 private:
  std::shared_ptr<IVSXStation> inner_;
  Faults& f_;
};

class FaultDataAccess : public IDataAccess {
 public:
  FaultDataAccess(std::shared_ptr<IDataAccess> inner, Faults& f) : inner_(std::move(inner)), f_(f) {}
  Variant getValueWithTimeout(const String& name, std::int32_t timeout) override {
    Variant v = journaled(f_, Op::GetValue, name, [&] { return inner_->getValueWithTimeout(name, timeout); });
    f_.record(Op::GetValue, name, v, true);
    return v;
  }
  void putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) override {
    journaled(f_, Op::PutValue, name, [&] { inner_->putValueWithTimeout(name, timeout, value); }, value);
    f_.record(Op::PutValue, name, value, true);
  }
  void Connect() override {
    journaled(f_, Op::Connect, {}, [&] { inner_->Connect(); });
    f_.record(Op::Connect, {}, Variant(), true);
  }
  void AddVariable(const String& name) override {
    journaled(f_, Op::AddVariable, name, [&] { inner_->AddVariable(name); });
    f_.record(Op::AddVariable, name, Variant(), true);
  }
  void RemoveVariable(const String& name) override {
    journaled(f_, Op::RemoveVariable, name, [&] { inner_->RemoveVariable(name); });
    f_.record(Op::RemoveVariable, name, Variant(), true);
  }
  // The sink goes straight to the inner object, so notifications reach it without passing through
  // Faults: they are neither failed nor recorded.
  void advise(IDataAccessEvents* sink) override { inner_->advise(sink); }
  void unadvise(IDataAccessEvents* sink) override { inner_->unadvise(sink); }

 private:
  std::shared_ptr<IDataAccess> inner_;
  Faults& f_;
};

class FaultSelector : public ILanguageSelector {
 public:
  FaultSelector(std::shared_ptr<ILanguageSelector> inner, Faults& f) : inner_(std::move(inner)), f_(f) {}
  Variant GetText(String& key) override {
    Variant v = journaled(f_, Op::GetText, key, [&] { return inner_->GetText(key); });
    f_.record(Op::GetText, key, v, true);
    return v;
  }
  Variant textById(const String& key) override {
    // Shares Op::GetText with the method above, so one switch makes both ways of reading a text
    // fail.
    Variant v = journaled(f_, Op::GetText, key, [&] { return inner_->textById(key); });
    f_.record(Op::GetText, key, v, true);
    return v;
  }
  Variant CurrentLanguage() override {
    Variant v = journaled(f_, Op::CurrentLanguage, {}, [&] { return inner_->CurrentLanguage(); });
    f_.record(Op::CurrentLanguage, {}, v, true);
    return v;
  }
  void onLanguageChange(std::function<void(std::int32_t)> handler) override {
    inner_->onLanguageChange(std::move(handler));
  }

 private:
  std::shared_ptr<ILanguageSelector> inner_;
  Faults& f_;
};

class FaultErrorMessage : public IErrorMessage {
 public:
  FaultErrorMessage(std::shared_ptr<IErrorMessage> inner, Faults& f) : inner_(std::move(inner)), f_(f) {}
  void ErrMessage(double& number, String& description, String& source, const String& reportText,
                  bool firstCall) override {
    journaled(f_, Op::ErrMessage, {}, [&] { inner_->ErrMessage(number, description, source, reportText, firstCall); });
    // number is a reference the inner call may change, so the record holds its value after the
    // call, filed under the report text.
    f_.record(Op::ErrMessage, reportText, Variant::r8(number), true);
  }

 private:
  std::shared_ptr<IErrorMessage> inner_;
  Faults& f_;
};

// Creates an inner object under the fault check and wraps it. Only the wrapper type is named by
// the caller; the type of the creating callable is deduced.
template <class Wrapper, class Inner>
std::shared_ptr<Wrapper> wrap(Faults& f, Op op, Inner&& create) {
  auto inner = journaled(f, op, {}, std::forward<Inner>(create));
  f.record(op, {}, Variant(), true);
  // A null inner object stays null, so callers can still test for it and no wrapper ever calls
  // through an empty pointer.
  return inner ? std::make_shared<Wrapper>(std::move(inner), f) : nullptr;
}


}  // namespace

std::shared_ptr<IGlobalObject> FaultServer::createGlobal() {
  return wrap<FaultGlobal>(faults_, Op::CreateGlobal, [&] { return inner_.createGlobal(); });
}

std::shared_ptr<IVSXServer> FaultServer::createServer() {
  // Written out instead of using wrap because there is no wrapper for this type: only the creation
  // can be made to fail, not later calls on the object.
  faults_.check(Op::CreateServer);
  auto s = inner_.createServer();
  faults_.record(Op::CreateServer, {}, Variant(), true);
  return s;
}

std::shared_ptr<IVSXStation> FaultServer::createStation() {
  return wrap<FaultStation>(faults_, Op::CreateStation, [&] { return inner_.createStation(); });
}

std::shared_ptr<IDataAccess> FaultServer::createDataAccess() {
  return wrap<FaultDataAccess>(faults_, Op::CreateDataAccess, [&] { return inner_.createDataAccess(); });
}

// Creation has no Op of its own here and is neither failed nor recorded; faults begin with the
// calls on the selector. The error message factory below works the same way.
std::shared_ptr<ILanguageSelector> FaultKit::createSelector() {
  auto inner = inner_.createSelector();
  return inner ? std::make_shared<FaultSelector>(std::move(inner), faults_) : nullptr;
}

std::shared_ptr<IErrorMessage> FaultErrors::create() {
  auto inner = inner_.create();
  return inner ? std::make_shared<FaultErrorMessage>(std::move(inner), faults_) : nullptr;
}

}  // namespace kw::soak
