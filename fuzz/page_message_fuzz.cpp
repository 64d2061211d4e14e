// The parser of the pages' messages: any bytes give a message or a refusal,
// never a crash or an exception; what is taken holds what the loop relies
// on, and writes back to the same message.
#include <nlohmann/json.hpp>

#include <string_view>

#include "fuzz/fuzz_target.h"
#include "host/web/page_message.h"

using namespace kw::web;

#define fail(what) KW_FUZZ_CHECK(!what)

KW_FUZZ_TARGET(page_message) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  PageMessage m = parsePageMessage(text);
  if (size > kMaxMessageBytes && !std::holds_alternative<Refusal>(m)) fail("a message over the limit was taken");
  if (auto* r = std::get_if<Refusal>(&m)) {
    if (r->status != 400 && r->status != 413) fail("a refusal that is not 400 or 413");
    if (r->reason.empty()) fail("a refusal without its reason");
    return 0;
  }
  auto* a = std::get_if<Action>(&m);
  if (!a) return 0;
  if (a->what == Do::StationStatus && (a->status < 0 || a->status > 9)) fail("a station status out of range");
  if (a->what == Do::Edit && (a->line.size() > kMaxEditBytes || a->line.find_first_of("\r\n") != std::string::npos))
    fail("an edit the prompt would not take");
  // Written back as a page writes it, it parses to the same action.
  nlohmann::json again{{"type", "action"}, {"id", a->id}, {"do", doName(a->what)}, {"token", a->token}};
  if (a->what == Do::StationStatus) again["status"] = a->status;
  if (a->what == Do::Edit) again["line"] = a->line;
  std::string written = again.dump();
  if (written.size() > kMaxMessageBytes) return 0;
  PageMessage back = parsePageMessage(written);
  auto* b = std::get_if<Action>(&back);
  if (!b || b->what != a->what || b->id != a->id || b->token != a->token || b->status != a->status || b->line != a->line)
    fail("the action written back parses to another");
  return 0;
}
