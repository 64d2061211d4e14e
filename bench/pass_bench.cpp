// One pass of the cycle in step 30, the station ready and no request of the
// PLC, beside the outside calls that this pass must make (timer off, the
// station's status, the send flag twice, the read request, the PLC's state,
// message processing, timer on), made directly on the same simulation with
// names built beforehand. The floor's calls are checked against the calls
// the pass really made. And the heap after 1 000 and after 10 000 passes.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "bench/pairs.h"
#include "transfer/plc_names.h"

namespace kw::bench {
namespace {

const String kTemplate = u"M1_OCR_1\\OcrCodeTemplate";

// A control connected and in step 30 with the send-all request served.
struct SteadyControl {
  explicit SteadyControl(const std::string& name) : w(name) {
    ocr = std::make_unique<OCR>(w.env);
    const String ini = ocr->iniFile();
    w.host.privateProfile().writeString(u"General", u"TimerNewConnection", u"0", ini);
    w.server.plant().stationStatus = 1;
    w.server.plant().server.set(kTemplate, Variant::array({Variant::str(u"a\r\nb\r\nc"), Variant::str(u"d")}));
    w.server.plant().plc.set(plcSendFlagName(u"M1", 1), Variant::boolean(false));
    w.server.plant().plc.set(plcReadRequestName(u"M1", 1), Variant::boolean(false));
    std::int16_t nr = 1, akt = 1;
    String mb = u"M1";
    ocr->Init(nr, akt, mb, true);
    for (int i = 0; i < 6; ++i) w.host.advance(1000);
  }
  bool steady() const {
    return ocr->Daten.Schritt == 30 && ocr->Daten.Zustand == 1 && ocr->Daten.AlleSenden == 0 &&
           ocr->Daten.StationStatus == 1;
  }
  // The names of the calls one pass makes on the simulation.
  std::vector<std::string> callsOfOnePass() {
    auto reader = w.calls->log().readHistory();
    w.calls->log().clearHistory();
    ocr->Timer_Timer();
    std::vector<std::string> names;
    for (const auto& c : w.calls->log().history()) names.push_back(c.name);
    return names;
  }
  BenchWorld w;
  std::unique_ptr<OCR> ocr;
};

const std::vector<std::string> kFloorCalls = {"ErrorStatus", "ReadValue", "ReadValue", "ReadValue", "ReadValue"};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + " ";
  return s;
}

// The outside calls of one pass, made directly, with names built beforehand.
struct PassFloor {
  explicit PassFloor(SteadyControl& c)
      : c(c), station(c.w.server.createStation()), global(c.w.server.createGlobal()),
        timer(c.w.host.createTimer(1000, [] {})) {}
  void operator()() {
    timer->setEnabled(false);
    std::int16_t status = station->ErrorStatus(stationName, timeout).toI2();
    bool sending = global->ReadValue(send).equalsTrue();
    bool notSending = global->ReadValue(send).equalsFalse();
    bool requested = global->ReadValue(read).equalsTrue();
    std::int16_t plcState = global->ReadValue(zustand).toI2();
    c.w.host.processMessages();
    timer->setEnabled(true);
    benchmark::DoNotOptimize(status + sending + notSending + requested + plcState);
  }
  SteadyControl& c;
  std::shared_ptr<IVSXStation> station;
  std::shared_ptr<IGlobalObject> global;
  std::unique_ptr<ITimer> timer;
  String stationName = u"M1_OCR_1";
  std::int16_t timeout = 12;
  const String send = plcSendFlagName(u"M1", 1), read = plcReadRequestName(u"M1", 1),
               zustand = plcVariableName(u"M1", u"_ocr_zustand", 1);
};

constexpr int kPassBatch = 100;

// Passes against their floor in interleaved pairs of batches; recording
// (a reader of the call history attached) puts the simulation's bookkeeping
// into both halves; without it, what is left above the floor is the
// control's own work.
void passPairs(benchmark::State& state, const std::string& name, bool recording) {
  SteadyControl c("pass");
  SteadyControl f("pass_floor");
  if (!c.steady()) return state.SkipWithError("the control did not reach step 30");
  if (auto calls = c.callsOfOnePass(); calls != kFloorCalls)
    return state.SkipWithError(("the pass made other calls than the floor: " + joined(calls)).c_str());
  const auto processed = c.w.host.messageProcessingCount();
  c.ocr->Timer_Timer();
  if (c.w.host.messageProcessingCount() != processed + 1)
    return state.SkipWithError("the pass processed messages other than once");
  std::optional<CallLog::Reader> controlHistory, floorHistory;
  if (recording) {
    controlHistory.emplace(c.w.calls->log().readHistory());
    floorHistory.emplace(f.w.calls->log().readHistory());
  }
  PassFloor floor(f);
  runPairs(state, name, kPassBatch, Half{nullptr, [&] { c.ocr->Timer_Timer(); }}, Half{nullptr, [&] { floor(); }});
  if (!c.steady()) state.SkipWithError("the control left step 30");
}

void BM_Pass(benchmark::State& state) { passPairs(state, "BM_Pass", true); }
BENCHMARK(BM_Pass)->Iterations(2000)->UseManualTime();
InterleavedRegistrar pass("one pass in step 30, station ready, no request", "BM_Pass", "the pass's outside calls", 1.5);

void BM_PassQuiet(benchmark::State& state) { passPairs(state, "BM_PassQuiet", false); }
BENCHMARK(BM_PassQuiet)->Iterations(2000)->UseManualTime();
InterleavedRegistrar passQuiet("the same pass, the simulation's recording off", "BM_PassQuiet",
                               "the pass's outside calls, recording off", 0);

// Heap in use after 1 000 and after 10 000 passes; every 100th pass serves
// a read request, so that the transfer's allocations are among them.
void BM_HeapOverPasses(benchmark::State& state) {
  long long after1000 = 0, after10000 = 0;
  for (auto _ : state) {
    SteadyControl c("heap");
    const String read = plcReadRequestName(u"M1", 1);
    auto run = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        if (i % 100 == 0) c.w.server.plant().plc.set(read, Variant::boolean(true));
        c.w.host.advance(1000);
      }
    };
    run(0, 1000);
    after1000 = heapInUse();
    run(1000, 10000);
    after10000 = heapInUse();
    if (!c.steady()) state.SkipWithError("the control left step 30");
  }
  state.counters["heap_after_1000"] = static_cast<double>(after1000);
  state.counters["heap_after_10000"] = static_cast<double>(after10000);
  setFigure({"heap in use after 10 000 passes minus after 1 000",
                       std::to_string(after10000 - after1000) + " bytes (" + std::to_string(after1000) + " -> " +
                           std::to_string(after10000) + ")",
                       after10000 == after1000});
}
BENCHMARK(BM_HeapOverPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw::bench
