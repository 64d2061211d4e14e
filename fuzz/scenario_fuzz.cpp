// The scenario parser on arbitrary bytes: it never crashes, a file is
// rejected at its first bad line (everything before that line parses), the
// commands keep their lines in order, a value written back in the notation
// of the files reads as the same value, and a byte order mark before the
// text changes nothing.
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "host/scenario_parser.h"

namespace sc = kw::scenario;

namespace {

// The text before line n (1-based).
std::string_view linesBefore(std::string_view text, int n) {
  std::size_t pos = 0;
  for (int line = 1; line < n; ++line) {
    auto nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return text;
    pos = nl + 1;
  }
  return text.substr(0, pos);
}

}  // namespace

KW_FUZZ_TARGET(scenario) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sc::ParseResult r = sc::parseScenario(text);
  if (text.substr(0, 3) != "\xEF\xBB\xBF") {
    const sc::ParseResult marked = sc::parseScenario("\xEF\xBB\xBF" + std::string(text));
    KW_FUZZ_CHECK(marked.ok() == r.ok() && marked.commands.size() == r.commands.size());
    KW_FUZZ_CHECK(r.ok() || (marked.error->line == r.error->line && marked.error->reason == r.error->reason));
  }
  if (!r.ok()) {
    KW_FUZZ_CHECK(r.error->line >= 1);
    KW_FUZZ_CHECK(!r.error->reason.empty());
    const sc::ParseResult head = sc::parseScenario(linesBefore(text, r.error->line));
    KW_FUZZ_CHECK(head.ok());
    return 0;
  }
  int last = 0;
  for (const auto& c : r.commands) {
    KW_FUZZ_CHECK(c.line > last);
    last = c.line;
    if (const auto* set = std::get_if<sc::cmd::PlcSet>(&c.action)) {
      const std::string again = "plc set " + sc::quote(set->name) + " " + sc::formatValue(set->value) + "\n";
      const sc::ParseResult back = sc::parseScenario(again);
      KW_FUZZ_CHECK(back.ok() && back.commands.size() == 1);
      const auto* set2 = std::get_if<sc::cmd::PlcSet>(&back.commands[0].action);
      KW_FUZZ_CHECK(set2 && set2->name == set->name && set2->value == set->value);
    }
  }
  return 0;
}
