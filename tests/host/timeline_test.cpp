// The timeline picture's own rules: text is escaped for XML, characters that
// XML cannot hold are replaced, and a run with more changes or markers than
// the picture keeps says how many it left out. (tests/scenarios/timeline
// checks a whole picture against a run.)
#include <gtest/gtest.h>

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
  const std::string svg = t.svg("many", changes);
  EXPECT_EQ(occurrences(svg, "class=\"step\""), Timeline::kMaxChanges + 1);
  EXPECT_NE(svg.find(std::to_string(extra) + " later changes not drawn"), std::string::npos);
  // The last change kept ends where the first one left out begins.
  const std::string lastKept = "data-from=\"" + std::to_string(Timeline::kMaxChanges - 1) + "\" data-to=\"" +
                               std::to_string(Timeline::kMaxChanges) + "\"";
  EXPECT_NE(svg.find(lastKept), std::string::npos);
  EXPECT_EQ(occurrences(svg, "class=\"marker\""), Timeline::kMaxMarkers);
  EXPECT_NE(svg.find(std::to_string(extra) + " later markers not drawn"), std::string::npos);
}

}  // namespace
}  // namespace kw::scenario
