// The scenario runner's throughput: one run of a scenario of 1 000 ticks per
// iteration, parsed once beforehand, with its temporary folder and log. Plain
// (the station ready, nothing asked), and with the PLC's read request and
// send flag set every 10 ticks. Each scenario ends in expectations on the
// transfers it caused, so a run that stopped serving them fails the benchmark.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "host/scenario_parser.h"
#include "host/scenario_runner.h"

namespace kw::bench {
namespace {

constexpr int kTicks = 1000;

const std::string kSetUp =
    "ini TimerNewConnection \"0\"\n"
    "station status 1\n"
    "server set \"M1_OCR_1\\\\OcrCodeTemplate\" array \"a\\r\\nb\" \"c\"\n"
    "init 1 1 \"M1\"\n";

std::string plainScenario() {
  return kSetUp + "tick " + std::to_string(kTicks) + "\nexpect field Schritt 30\nexpect calls ValueWithTimeout-put 0\n";
}

std::string busyScenario() {
  std::string s = kSetUp;
  for (int i = 0; i < kTicks / 10; ++i)
    s += "plc set \"Ch-1.M1_T_OCR<.mM1_ocr_read1>\" true\n"
         "plc set \"Ch-1.M1_T_OCR<.mM1_ocr_send1>\" true\n"
         "tick 10\n";
  return s + "expect field Schritt 30\nexpect calls ValueWithTimeout-put " + std::to_string(kTicks / 10) + "\n";
}

void runTicks(benchmark::State& state, const std::string& text) {
  const scenario::ParseResult parsed = scenario::parseScenario(text);
  if (!parsed.ok()) return state.SkipWithError(("bad scenario: " + parsed.error->reason).c_str());
  for (auto _ : state) {
    std::ostringstream out, err;
    if (scenario::runCommands("bench", parsed.commands, {}, out, err) != scenario::kPassed)
      return state.SkipWithError(("the scenario failed: " + err.str()).c_str());
  }
  state.counters["ticks/s"] =
      benchmark::Counter(static_cast<double>(kTicks) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScenarioPlain(benchmark::State& state) { runTicks(state, plainScenario()); }
BENCHMARK(BM_ScenarioPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScenarioReadSend(benchmark::State& state) { runTicks(state, busyScenario()); }
BENCHMARK(BM_ScenarioReadSend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kw::bench
