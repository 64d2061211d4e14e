// The timeline picture's own rules: text is escaped for XML, characters that
// XML cannot hold are replaced, and a run with more changes or markers than
// the picture keeps says how many it left out. (tests/scenarios/timeline
// checks a whole picture against a run.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/common/temp_folder.h"
#include "host/scenario_runner.h"
#include "host/timeline.h"

namespace kw::scenario {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Timeline, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a<b>&\"c\"'d'", "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;"},
      {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
      {std::string("nul\0bel\x07", 8), "nul\xEF\xBF\xBD" "bel\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3\xA4\xE2\x82\xAC \xEF\xBF\xBD", "\xC3\xA4\xE2\x82\xAC \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlEscape(c.in), c.out) << c.in;
}

TEST(Timeline, KeepsTheFirstChangesAndMarkersAndCountsTheRest) {
  Timeline t;
  const std::int64_t extra = 25;
  const auto changes = static_cast<std::int64_t>(Timeline::kMaxChanges) + extra;
  for (std::int64_t tick = 0; tick < changes; ++tick) {
    t.sample(tick, Timeline::Line::SendFlag, Variant::boolean(tick % 2 == 0));
    t.sample(tick, Timeline::Line::StationStatus, Variant::i4(1));  // one value: one step
    t.mark(tick, Timeline::MarkerKind::Log, "K", "K; line");
  }
  // A flood of one kind leaves the other lanes their room.
  t.mark(changes, Timeline::MarkerKind::Report, "9", "report 9: after the flood");
  const std::string svg = t.svg("many", changes);
  EXPECT_EQ(occurrences(svg, "class=\"step\""), Timeline::kMaxChanges + 1);
  EXPECT_NE(svg.find(std::to_string(extra) + " later changes not drawn"), std::string::npos);
  // The last change kept ends where the first one left out begins.
  const std::string lastKept = "data-from=\"" + std::to_string(Timeline::kMaxChanges - 1) + "\" data-to=\"" +
                               std::to_string(Timeline::kMaxChanges) + "\"";
  EXPECT_NE(svg.find(lastKept), std::string::npos);
  EXPECT_EQ(occurrences(svg, "class=\"marker\""), Timeline::kMaxMarkers + 1);
  EXPECT_NE(svg.find("report 9: after the flood"), std::string::npos);
  EXPECT_NE(svg.find(std::to_string(extra) + " later markers not drawn"), std::string::npos);
}

// The runner follows the log while the control writes it; a reduction
// rewrites the log shorter, and the lines after it still count once each.
TEST(Timeline, MarksEveryLogLineOnceAlsoWhenTheLogIsReduced) {
  kw::testing::TempFolder folder;
  auto markers = [&](const std::string& logfileSize, const std::string& check) {
    std::string text = "ini LogfileSize \"" + logfileSize + "\"\nini TimerNewConnection \"0\"\nstation status 1\n" +
                       "init 1 1 \"M1\"\ntick 3\n";
    for (int i = 0; i < 400; ++i) text += "station status 0\ntick 2\nstation status 1\ntick 2\n";
    text += check + "\n";
    const ParseResult parsed = parseScenario(text);
    EXPECT_TRUE(parsed.ok());
    ScenarioOptions options;
    options.timeline = folder.path() + "/t" + logfileSize + ".svg";
    std::ostringstream out, err;
    EXPECT_EQ(runCommands("reduced", parsed.commands, options, out, err), kPassed) << err.str();
    std::ifstream in(options.timeline, std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    return occurrences(svg.str(), "<circle class=\"marker\"");
  };
  // Every line is still in a log of 10 000 kB; the log of 1 kB is cut several times.
  const std::size_t whole = markers("10000", "expect log-count \"E\" 134");
  const std::size_t reduced = markers("1", "expect log-size-at-most 2048");
  EXPECT_GT(whole, 134u);
  EXPECT_EQ(reduced, whole);
}

}  // namespace
}  // namespace kw::scenario
