/*
 * Puts COM classes over one simulated variable server per process. Each COM object creates its
 * simulated counterpart in its constructor, holds it for its lifetime, and converts strings and
 * variants on the way in and out. The Sim members of Global bypass that path: they read and set
 * the plant, plan failures and report on the calls made. Notifications run the other way, from the
 * simulation into DataAccess::Notify and out as a COM event. The first call of simulatedServer()
 * also attaches the record of calling threads, before any object can use the server.
 */
#include "companions/vsx/vsx_objects.h"

#include <cstdlib>
#include <deque>
#include <string>

#include "com/class_factory.h"
#include "com/dual_object.h"
#include "com/errors.h"
#include "com/event_source.h"
#include "com/late_bound.h"
#include "com/strings.h"
#include "com/variants.h"
#include "companions/companion_server.h"
#include "sim/sim_op.h"
#include "companions/vsx/vsx_types.h"

namespace kw::win {

namespace {

// Each line of the history with the thread that made it, kept within the
// history's budget of bytes.
class ThreadRecord {
 public:
  // bytes_ is the sum of the stored entries, with thread number, tab and line end counted in, so
  // adding and dropping must both keep it up to date.
  void add(const std::string& line) {
    std::string entry = std::to_string(GetCurrentThreadId()) + "\t" + line + "\r\n";
    bytes_ += entry.size();
    lines_.push_back(std::move(entry));
    // The newest line stays even when it alone exceeds the budget. With a budget of 100 and
    // entries of 40 bytes, the third makes 120, so the oldest goes and 80 remain.
    while (lines_.size() > 1 && bytes_ > budget_) {
      bytes_ -= lines_.front().size();
      lines_.pop_front();
    }
  }
  std::string text() const {
    std::string out;
    for (const std::string& line : lines_) out += line;
    return out;
  }
  // Does not trim by itself; the next add() applies the new limit.
  void setBudget(std::size_t bytes) { budget_ = bytes; }

 private:
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
  std::size_t budget_ = CallLog::kDefaultHistoryBytes;
};

ThreadRecord& threadRecord() {
  static ThreadRecord record;
  return record;
}

}  // namespace

SimVariableServer& simulatedServer() {
  static SimVariableServer server;
  // A static initializer runs its setup just once, after server exists. The setup must use server
  // directly: calling simulatedServer() from inside would re-enter this initialization.
  static const bool limited = [] {
    CallLog& log = server.calls().log();
    limitHistory(log);
    // Sets the limit of the thread record. A value that does not start with a number is read as 0,
    // which leaves only the latest line.
    if (const char* bytes = std::getenv("KW_SIM_HISTORY_BYTES"))
      threadRecord().setBudget(std::strtoul(bytes, nullptr, 10));
    // Under the companion's lock, as every call of the simulation.
    log.setTrace([](const std::string& line) { threadRecord().add(line); });
    // SimHistory may be asked at any time.
    static CallLog::Reader historyReader = log.readHistory();
    return true;
  }();
  (void)limited;
  return server;
}

namespace {

// Name lookups on the server's objects, so that a test can see that a
// client looks each name up once and not on every call.
LONG nameLookups = 0;

// Sits between the COM base and the locking wrapper, and inherits the constructors so that
// identifiers given to the wrapper can reach the base.
template <class Base>
class CountsLookups : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    // Counts calls, not names: one request for three names adds one. The counter is common to the
    // objects of all the classes here.
    ++nameLookups;
    return Base::GetIDsOfNames(riid, names, count, lcid, ids);
  }
};

template <class Base>
using Simulated = OneCallAtATime<CountsLookups<Base>>;

// An unknown name leaves by exception, so callers get a valid operation and comMethod turns the
// error into a result.
SimOp operationNamed(BSTR name) {
  auto op = simOpFromName(utf8(fromBstr(name)));
  if (!op) raise(rt::InvalidCall, u"No operation of the server is named " + fromBstr(name));
  return *op;
}

// release() gives the string to the caller, who frees it. A null out pointer is checked here, so
// the getters that build a text need no check of their own.
HRESULT setBstr(BSTR* out, const String& text) {
  if (!out) return E_POINTER;
  *out = Bstr(text).release();
  return S_OK;
}

#ifdef KW_VSX_NONDUAL
// The global interface is not dual: late-bound clients reach the
// simulation's members only, by their own dispatch interface.
using GlobalObject = DualObject<IVSXGlobal, IDispatch>;
const IID& kGlobalNames = DIID_DVSXSimulation;
#else
using GlobalObject = DualObject<IVSXGlobal>;
const IID& kGlobalNames = IID_NULL;
#endif

class Global final : public Simulated<GlobalObject> {
 public:
  // kGlobalNames has a value in both builds, so this constructor needs no #ifdef.
  Global() : OneCallAtATime(kGlobalNames), global_(simulatedServer().createGlobal()) {}

  HRESULT STDMETHODCALLTYPE WriteValue(BSTR name, VARIANT* value, LONG* result) override {
    return comMethod(IID_IVSXGlobal, [&] {
      // Checked before the call, so that a bad pointer causes no write in the simulation.
      if (!value || !result) return E_POINTER;
      *result = global_->WriteValue(fromBstr(name), fromVariant(*value));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE ReadValue(BSTR name, VARIANT* value) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!value) return E_POINTER;
      toVariant(global_->ReadValue(fromBstr(name)), *value);
      return S_OK;
    });
  }

  // Reads the plant's PLC values directly and not through global_, so a test can compare them with
  // what ReadValue gives. The server's values are a separate store with its own pair of members.
  HRESULT STDMETHODCALLTYPE get_SimPlcValue(BSTR name, VARIANT* value) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!value) return E_POINTER;
      toVariant(simulatedServer().plant().plc.get(fromBstr(name)), *value);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_SimPlcValue(BSTR name, VARIANT value) override {
    return comMethod(IID_IVSXGlobal, [&] {
      simulatedServer().plant().plc.set(fromBstr(name), fromVariant(value));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_SimServerValue(BSTR name, VARIANT* value) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!value) return E_POINTER;
      toVariant(simulatedServer().plant().server.get(fromBstr(name)), *value);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_SimServerValue(BSTR name, VARIANT value) override {
    return comMethod(IID_IVSXGlobal, [&] {
      simulatedServer().plant().server.set(fromBstr(name), fromVariant(value));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_SimStationStatus(LONG* status) override {
    if (!status) return E_POINTER;
    *status = simulatedServer().plant().stationStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SimStationStatus(LONG status) override {
    simulatedServer().plant().stationStatus = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SimFail(BSTR operation, LONG times) override {
    return comMethod(IID_IVSXGlobal, [&] {
      SimOp op = operationNamed(operation);
      // A negative number plans the failure without a count; zero and above are passed on as the
      // count.
      if (times < 0) {
        simulatedServer().calls().faults().fail(op);
      } else {
        simulatedServer().calls().faults().fail(op, std::int64_t{times});
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SimHeal(BSTR operation) override {
    return comMethod(IID_IVSXGlobal, [&] {
      simulatedServer().calls().faults().heal(operationNamed(operation));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SimCallCount(BSTR operation, LONG* count) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!count) return E_POINTER;
      *count = static_cast<LONG>(simulatedServer().calls().log().calls(operationNamed(operation)));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_SimHistory(BSTR* lines) override {
    return comMethod(IID_IVSXGlobal, [&] {
      std::string text;
      // One record per line, each closed with CR LF, the last one too.
      for (const CallRecord& r : simulatedServer().calls().log().history()) text += r.line() + "\r\n";
      return setBstr(lines, u16(text));
    });
  }
  HRESULT STDMETHODCALLTYPE SimNotify(BSTR name, LONG* reached) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!reached) return E_POINTER;
      *reached = simulatedServer().notify(fromBstr(name));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SimLiveObjects(BSTR kind, LONG* count) override {
    return comMethod(IID_IVSXGlobal, [&] {
      if (!count) return E_POINTER;
      std::string wanted = utf8(fromBstr(kind));
      // The kind must match a name exactly, including upper and lower case. The first match
      // returns from the loop, so the error below is reached only when none of the four fits.
      for (auto k : {ServerObject::Global, ServerObject::Server, ServerObject::Station, ServerObject::DataAccess}) {
        if (serverObjectName(k) != wanted) continue;
        *count = static_cast<LONG>(simulatedServer().liveObjects(k));
        return S_OK;
      }
      raise(rt::InvalidCall, u"No kind of server object is named " + fromBstr(kind));
    });
  }
  HRESULT STDMETHODCALLTYPE get_SimNameLookups(LONG* count) override {
    if (!count) return E_POINTER;
    *count = nameLookups;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SimCallThreads(BSTR* lines) override {
    return comMethod(IID_IVSXGlobal, [&] { return setBstr(lines, u16(threadRecord().text())); });
  }
  HRESULT STDMETHODCALLTYPE get_SimRegistered(BSTR* names) override {
    return comMethod(IID_IVSXGlobal, [&] {
      String text;
      for (const String& n : simulatedServer().registeredVariables()) text += n + u"\r\n";
      return setBstr(names, text);
    });
  }

 private:
  std::shared_ptr<IGlobalObject> global_;
};

// ::IVSXServer is the COM interface and kw::IVSXServer the simulation's class of the same name;
// the qualifiers keep them apart. Holding the simulated object ties its life to that of the COM
// object.
class Server final : public Simulated<DualObject<::IVSXServer>> {
 public:
  Server() : server_(simulatedServer().createServer()) {}

 private:
  std::shared_ptr<kw::IVSXServer> server_;
};

class Station final : public Simulated<DualObject<::IVSXStation>> {
 public:
  Station() : station_(simulatedServer().createStation()) {}

  HRESULT STDMETHODCALLTYPE Start(VARIANT* result) override {
    return comMethod(IID_IVSXStation, [&] {
      if (!result) return E_POINTER;
      toVariant(station_->Start(), *result);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE ErrorStatus(BSTR* station, SHORT* timeout, VARIANT* status) override {
    return comMethod(IID_IVSXStation, [&] {
      if (!station || !timeout || !status) return E_POINTER;
      // Name and timeout arrive by pointer but serve as input only: the call works on copies, and
      // nothing is written back to the caller.
      String name = fromBstr(*station);
      std::int16_t t = *timeout;
      toVariant(station_->ErrorStatus(name, t), *status);
      return S_OK;
    });
  }

 private:
  std::shared_ptr<kw::IVSXStation> station_;
};

class DataAccess final : public Simulated<EventSource<IVSXDataAccess>>, private IDataAccessEvents {
 public:
  // The hooks take the companion lock themselves before they touch the simulation. The event's
  // identifier is looked up once here and reused for each notification.
  DataAccess()
      : OneCallAtATime(CLSID_VSXDataAccess, DIID__IVSXDataAccessEvents),
        access_(simulatedServer().createDataAccess()),
        notify_(eventId(L"Notify")) {
    // The simulation sees one sink while any COM sink is connected.
    events().setHooks(
        [this] {
          std::lock_guard hold(companionLock());
          access_->advise(this);
        },
        [this] {
          std::lock_guard hold(companionLock());
          access_->unadvise(this);
        });
  }
  // Disconnects in the destructor's body, while access_ and the event source, which the hooks use,
  // still exist.
  ~DataAccess() override { events().disconnectAll(); }

  HRESULT STDMETHODCALLTYPE get_ValueWithTimeout(BSTR name, LONG timeout, VARIANT* value) override {
    return comMethod(IID_IVSXDataAccess, [&] {
      if (!value) return E_POINTER;
      toVariant(access_->getValueWithTimeout(fromBstr(name), timeout), *value);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_ValueWithTimeout(BSTR name, LONG timeout, VARIANT value) override {
    return comMethod(IID_IVSXDataAccess, [&] {
      // COM passes 32 bits where the simulation takes 16. Without the check a timeout of 40000
      // would turn into -25536; instead it is reported as an overflow.
      if (timeout < INT16_MIN || timeout > INT16_MAX) raise(rt::Overflow);
      String n = fromBstr(name);
      auto t = static_cast<std::int16_t>(timeout);
      access_->putValueWithTimeout(n, t, fromVariant(value));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE Connect() override {
    return comMethod(IID_IVSXDataAccess, [&] {
      access_->Connect();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE AddVariable(BSTR name) override {
    return comMethod(IID_IVSXDataAccess, [&] {
      access_->AddVariable(fromBstr(name));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE RemoveVariable(BSTR name) override {
    return comMethod(IID_IVSXDataAccess, [&] {
      access_->RemoveVariable(fromBstr(name));
      return S_OK;
    });
  }

 private:
  // Called by the simulation through the sink interface given to advise(). The private base means
  // that only this class can hand itself out as that sink.
  void Notify(const String& strVarName) override {
    Arguments args;
    args.value(strVarName);
    events().fire(notify_, args);
  }

  std::shared_ptr<IDataAccess> access_;
  DISPID notify_;
};

}  // namespace

// The simulated creation may fail (a planned failure); the class factory
// turns the exception into the creation's result.
HRESULT createGlobal(REFIID iid, void** object) { return createOneAtATime<Global>(iid, object); }
HRESULT createServer(REFIID iid, void** object) { return createOneAtATime<Server>(iid, object); }
HRESULT createStation(REFIID iid, void** object) { return createOneAtATime<Station>(iid, object); }
HRESULT createDataAccess(REFIID iid, void** object) { return createOneAtATime<DataAccess>(iid, object); }

}  // namespace kw::win
