// One pass of the cycle in step 30 under Wine (the station ready, no request
// of the PLC), through the control's own COM adapters and Win32 host against
// the stand-in variable server, beside
//   - the bare IDispatch::Invoke calls that this pass makes, with their
//     dispatch identifiers known and their arguments prepared, and
//   - the floor: those calls and the two things around them that a pass
//     cannot leave out, the cycle timer stopped and started again and one
//     processing of the thread's messages (the display's), and
//   - a second control whose host leaves out just those (no messages
//     processed, timers that do nothing): the pass's own work and its
//     calls by name, beside the same bare calls.
// Also the name lookups (GetIDsOfNames) that the stand-in sees per pass.
//
//   kw_pass_bench [rounds]     at least that many rounds (15), more until the
//                              95 % interval of A - F is narrower than its
//                              median (at most 200); prints the figures and
//                              the interval; exit code 1 when a pass
//                              costs more than 1.05 floors or looks a name up
//                              after the first pass, or the measurement is
//                              void (a control left step 30 or ran a pass
//                              of its own)
//
// Rounds of the four alternate, so that a machine that slows down for a
// while slows all of them, and within a round their order turns; each
// figure is the median over the rounds.
#include <windows.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <cwchar>
#include <string>
#include <vector>

#include "adapters/error_message_adapter.h"
#include "adapters/language_kit_adapter.h"
#include "adapters/variable_server_adapter.h"
#include "com/module.h"
#include "com/strings.h"
#include "control/ocr.h"
#include "host/win32_host.h"
#include "support/components.h"
#include "support/ini.h"

using Microsoft::WRL::ComPtr;

namespace {

// A pass beside its floor (A/F). Beside its bare calls alone (A/B) no goal
// can hold under Wine: the window system's three round trips of a pass
// outweigh everything else in it.
constexpr double kGoal = 1.05;
constexpr int kPassesPerRound = 500;
// Under Wine A - F moves by more than the pass's own work from round to
// round: rounds go on until the 95 % interval of its median is narrower
// than the median itself, or until this many.
constexpr int kMaxRounds = 200;
constexpr int kResamples = 2000;

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Interval {
  double low, high;
};

// The 95 % interval of the values' median by the bootstrap: the medians of
// resamples drawn with replacement, their 2.5th and 97.5th percentiles. A
// fixed seed, so that the same rounds give the same interval.
Interval medianInterval(const std::vector<double>& values) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  std::vector<double> medians, sample(values.size());
  medians.reserve(kResamples);
  for (int i = 0; i < kResamples; ++i) {
    for (double& x : sample) x = values[pick(random)];
    medians.push_back(medianOf(sample));
  }
  std::sort(medians.begin(), medians.end());
  return {medians[kResamples * 25 / 1000], medians[kResamples * 975 / 1000 - 1]};
}

class Site final : public kw::win::AdapterSite {
 public:
  std::wstring progId(const char16_t* key, const wchar_t* builtIn) override {
    return kw::win::wide(kw::LoadComponentProgId(key, kw::win::fromWide(builtIn), *env));
  }
  void note(const kw::String&) override {}
  IUnknown* lifeline() override { return nullptr; }
  kw::Environment* env = nullptr;
};

// The Win32 host without the window system's calls of a pass: messages are
// not processed, and the control's timers do nothing.
class QuietTimer final : public kw::ITimer {
 public:
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override { interval_ = milliseconds; }
  std::int32_t interval() const override { return interval_; }

 private:
  bool enabled_ = false;
  std::int32_t interval_ = 0;
};

class QuietHost final : public kw::win::Win32Host {
 public:
  QuietHost() : Win32Host(nullptr) {}
  void processMessages() override {}
  std::unique_ptr<kw::ITimer> createTimer(std::int32_t, std::function<void()>) override {
    return std::make_unique<QuietTimer>();
  }
};

// One control with its own host and adapters, brought to step 30.
struct Steady {
  explicit Steady(kw::win::Win32Host& h) : host(h) {
    site.env = &env;
    control = std::make_unique<kw::OCR>(env);
  }
  bool steady() const {
    const auto& d = control->Daten;
    return d.Schritt == 30 && d.Zustand == 1 && d.AlleSenden == 0 && d.StationStatus == 1;
  }
  void connect() {
    kw::String ini = control->iniFile();
    host.privateProfile().writeString(u"General", u"TimerNewConnection", u"0", ini);
    host.privateProfile().writeString(u"General", u"LogfilePath", host.moduleFolder(), ini);
    std::int16_t nr = 1, akt = 1;
    kw::String mb = u"M1";
    control->Init(nr, akt, mb, true);
    for (int i = 0; i < 6; ++i) control->Timer_Timer();
  }

  kw::win::Win32Host& host;
  Site site;
  kw::win::VariableServerAdapter server{site};
  kw::win::LanguageKitAdapter kit{site};
  kw::win::ErrorMessageAdapter errors{site};
  kw::ModuleState module;
  kw::Environment env{host, server, kit, errors, module};
  std::unique_ptr<kw::OCR> control;
};

// A member of a stand-in, looked up once, called with prepared arguments.
struct Call {
  IDispatch* object;
  DISPID id;
  WORD flags;
  std::vector<VARIANTARG> args;  // last first, as Invoke takes them

  void invoke() {
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    VARIANT result;
    VariantInit(&result);
    object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, nullptr, nullptr);
    VariantClear(&result);
  }
};

DISPID idOf(IDispatch* object, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

ComPtr<IDispatch> create(const wchar_t* progId) {
  ComPtr<IDispatch> object;
  CLSID clsid;
  if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

VARIANTARG text(const wchar_t* value) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value);
  return v;
}

// The simulation's view through the global object; identifiers looked up
// here, once, so that reading the counters adds no lookup of its own.
class Plant {
 public:
  explicit Plant(ComPtr<IDispatch> global) : global_(std::move(global)) {
    lookups_ = idOf(global_.Get(), L"SimNameLookups");
    callCount_ = idOf(global_.Get(), L"SimCallCount");
  }
  long lookups() { return number(lookups_, DISPATCH_PROPERTYGET, nullptr); }
  long calls(const wchar_t* operation) {
    VARIANTARG op = text(operation);
    long n = number(callCount_, DISPATCH_METHOD, &op);
    VariantClear(&op);
    return n;
  }
  void put(const wchar_t* member, std::vector<VARIANTARG> args) {
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), &put, static_cast<UINT>(args.size()), 1};
    global_->Invoke(idOf(global_.Get(), member), IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    for (auto& a : args) VariantClear(&a);
  }

 private:
  long number(DISPID id, WORD flags, VARIANTARG* arg) {
    DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
    VARIANT result;
    VariantInit(&result);
    global_->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
    long n = SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)) ? result.lVal : -1;
    VariantClear(&result);
    return n;
  }
  ComPtr<IDispatch> global_;
  DISPID lookups_;
  DISPID callCount_;
};

double seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
  OleInitialize(nullptr);
  kw::win::setModuleInstance(GetModuleHandleW(nullptr));

  ComPtr<IDispatch> global = create(L"VSXServerLib.VSXGlobal");
  if (!global) {
    std::printf("the stand-in variable server is not registered\n");
    return 1;
  }
  Plant plant(global);
  const wchar_t* send = L"Ch-1.M1_T_OCR<.mM1_ocr_send1>";
  const wchar_t* read = L"Ch-1.M1_T_OCR<.mM1_ocr_read1>";
  plant.put(L"SimStationStatus", {[] {
              VARIANTARG v;
              VariantInit(&v);
              v.vt = VT_I4;
              v.lVal = 1;
              return v;
            }()});
  {
    SAFEARRAYBOUND bound{2, 0};
    SAFEARRAY* blocks = SafeArrayCreate(VT_VARIANT, 1, &bound);
    for (LONG i = 0; i < 2; ++i) {
      VARIANTARG block = text(i == 0 ? L"a\r\nb\r\nc" : L"d");
      SafeArrayPutElement(blocks, &i, &block);
      VariantClear(&block);
    }
    VARIANTARG value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = blocks;
    plant.put(L"SimServerValue", {text(L"M1_OCR_1\\OcrCodeTemplate"), value});
  }
  for (const wchar_t* flag : {send, read}) {
    VARIANTARG no;
    VariantInit(&no);
    no.vt = VT_BOOL;
    no.boolVal = VARIANT_FALSE;
    plant.put(L"SimPlcValue", {text(flag), no});
  }

  kw::win::Win32Host host(nullptr);
  QuietHost quietHost;
  Steady main(host), quiet(quietHost);
  kw::OCR& ocr = *main.control;
  long lookupsAtStart = plant.lookups();
  main.connect();
  long lookupsConnecting = plant.lookups() - lookupsAtStart;
  quiet.connect();
  auto steady = [&] { return main.steady() && quiet.steady(); };
  if (!steady()) {
    std::printf("the controls did not reach step 30 (steps %d and %d)\n", ocr.Daten.Schritt,
                quiet.control->Daten.Schritt);
    return 1;
  }

  // What one pass calls: the station's status and four PLC reads.
  long status0 = plant.calls(L"ErrorStatus"), read0 = plant.calls(L"ReadValue"), write0 = plant.calls(L"WriteValue");
  long lookups0 = plant.lookups();
  ocr.Timer_Timer();
  long statusCalls = plant.calls(L"ErrorStatus") - status0, readCalls = plant.calls(L"ReadValue") - read0,
       writeCalls = plant.calls(L"WriteValue") - write0;
  long lookupsPerPass = plant.lookups() - lookups0;
  if (statusCalls != 1 || readCalls != 4 || writeCalls != 0) {
    std::printf("the pass made other calls than the bare ones: ErrorStatus %ld, ReadValue %ld, WriteValue %ld\n",
                statusCalls, readCalls, writeCalls);
    return 1;
  }

  // The same calls, bare: the identifiers known, the arguments prepared, the
  // flags the control uses (method and property get together: results used).
  ComPtr<IDispatch> station = create(L"VSXServerLib.VSXStation");
  BSTR stationName = SysAllocString(L"M1_OCR_1");
  SHORT timeout = 12;
  VARIANTARG byRef[2];
  VariantInit(&byRef[0]);
  VariantInit(&byRef[1]);
  byRef[0].vt = VT_BYREF | VT_I2;
  byRef[0].piVal = &timeout;
  byRef[1].vt = VT_BYREF | VT_BSTR;
  byRef[1].pbstrVal = &stationName;
  const WORD used = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  DISPID readValue = idOf(global.Get(), L"ReadValue");
  std::vector<Call> bare = {
      {station.Get(), idOf(station.Get(), L"ErrorStatus"), used, {byRef[0], byRef[1]}},
      {global.Get(), readValue, used, {text(send)}},
      {global.Get(), readValue, used, {text(send)}},
      {global.Get(), readValue, used, {text(read)}},
      {global.Get(), readValue, used, {text(L"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>")}},
  };

  kw::ITimer& timer = *ocr.Timer;
  // The four measurements of a round; their order turns by one from round to
  // round, so that none always runs first or after the same neighbour.
  enum { A, B, F, Q, kKinds };
  auto runKind = [&](int kind) {
    const double t0 = seconds();
    for (int i = 0; i < kPassesPerRound; ++i) {
      switch (kind) {
        case A: ocr.Timer_Timer(); break;
        case B:
          for (auto& c : bare) c.invoke();
          break;
        case F:
          timer.setEnabled(false);
          for (auto& c : bare) c.invoke();
          host.processMessages();
          timer.setEnabled(true);
          break;
        default: quiet.control->Timer_Timer(); break;
      }
    }
    return (seconds() - t0) / kPassesPerRound;
  };
  std::vector<double> times[kKinds], floorRatios, aboveFloor, bareRatios, quietRatios;
  long statusBefore = plant.calls(L"ErrorStatus");
  long lookupsBefore = plant.lookups();
  const int leastRounds = std::min(rounds, kMaxRounds);
  Interval interval{0, 0};
  bool narrow = false;
  for (rounds = 0; rounds < kMaxRounds && !narrow; ++rounds) {
    const int r = rounds;
    double t[kKinds];
    for (int k = 0; k < kKinds; ++k) {
      const int kind = (r + k) % kKinds;
      t[kind] = runKind(kind);
    }
    for (int k = 0; k < kKinds; ++k) times[k].push_back(t[k]);
    floorRatios.push_back(t[A] / t[F]);
    aboveFloor.push_back(t[A] - t[F]);
    bareRatios.push_back(t[A] / t[B]);
    quietRatios.push_back(t[Q] / t[B]);
    if (r + 1 >= leastRounds && r >= 2) {
      interval = medianInterval(aboveFloor);
      narrow = interval.high - interval.low < medianOf(aboveFloor);
    }
  }
  long lookupsMeasured = plant.lookups() - lookupsBefore;
  // Every pass of both controls, every bare and every floor round asks for the status once.
  long extraPasses = plant.calls(L"ErrorStatus") - statusBefore - 4L * rounds * kPassesPerRound;
  bool stillSteady = steady();

  auto median = medianOf;
  double ratio = median(floorRatios);
  std::printf("medians of %d rounds of %d passes, the order of A, B, F and Q turning from round to round\n", rounds,
              kPassesPerRound);
  std::printf("  A  one pass in step 30                       %8.2f us\n", median(times[A]) * 1e6);
  std::printf("  B  its five Invoke calls, bare               %8.2f us   A/B %6.2f\n", median(times[B]) * 1e6,
              median(bareRatios));
  std::printf("  F  B, the timer off and on, one message\n"
              "     processing: what a pass cannot leave out  %8.2f us   A/F %6.2f  (goal <= %.2f: %s)\n"
              "                                                           A-F %6.2f us, 95 %% interval %.2f to %.2f us\n"
              "                                                           (%s)\n",
              median(times[F]) * 1e6, ratio, kGoal, ratio <= kGoal ? "holds" : "missed", median(aboveFloor) * 1e6,
              interval.low * 1e6, interval.high * 1e6,
              narrow ? "narrower than the median" : "NOT narrower than the median after the most rounds");
  std::printf("  Q  a pass whose host makes no window-system\n"
              "     calls (timer, messages)                   %8.2f us   Q/B %6.2f\n",
              median(times[Q]) * 1e6, median(quietRatios));
  std::printf("GetIDsOfNames calls on the server's objects: %ld from Init to step 30 (one per member used),\n"
              "%ld in the first pass in step 30, %ld in the %d passes measured\n",
              lookupsConnecting, lookupsPerPass, lookupsMeasured, rounds * kPassesPerRound);
  if (extraPasses != 0 || !stillSteady) {
    std::printf("the measurement is void: the control left step 30 or ran passes of its own\n");
    return 1;
  }
  SysFreeString(stationName);
  for (auto& c : bare)
    for (auto& a : c.args)
      if (a.vt == VT_BSTR) VariantClear(&a);
  return ratio <= kGoal && lookupsMeasured == 0 ? 0 : 1;
}
