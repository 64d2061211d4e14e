// A long run with a fault in every pass stays in bounded memory: the
// simulator keeps only its newest reports and calls, while the counts that
// the scenario checks stay exact. 50 000 passes with three reports each took
// over 100 MB before the reports were bounded; the bound is by bytes, so a
// million passes take no more (BENCHMARKS.md has that figure).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sstream>

#include "host/scenario_runner.h"
#include "tests/common/sanitized.h"

namespace kw::scenario {
namespace {

using kw::testing::kSanitized;

TEST(ScenarioMemory, FaultInEveryPassStaysBelow64MegabytesAndCountsEveryReport) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory makes the resident size meaningless";
  const ParseResult parsed = parseScenario(
      "ini TimerNewConnection \"0\"\n"
      "station status 1\n"
      "server set \"M1_OCR_1\\\\OcrCodeTemplate\" array \"a\" \"b\"\n"
      "init 1 1 \"M1\"\n"
      "tick 5\n"
      "fail ReadValue\n"
      "reset-counts\n"
      "tick 50000\n"
      "expect reports 150000\n"
      "expect calls ReadValue 150000\n"
      "expect report-last -2147467259 \"StatusAuswerten\"\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error->reason;
  std::ostringstream out, err;
  EXPECT_EQ(runCommands("memory", parsed.commands, {}, out, err), kPassed) << err.str();
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes resident at most";
}

}  // namespace
}  // namespace kw::scenario
