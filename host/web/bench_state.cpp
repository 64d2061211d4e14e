/*
 * Builds the JSON message from which a page draws the bench, and keeps the history behind its
 * chart. stateMessage joins the surface and world snapshots, the caller's text rows and, if given,
 * a Chart into one object and writes it out as UTF-8. Chart::sample collects value changes and
 * drops what has left the window, while chartJson only reads them. Colour names and status words
 * come from the terminal view's helpers, so that both displays agree.
 */
#include "host/web/bench_state.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace kw::web {

namespace {

using nlohmann::json;

// Red is the lowest byte of bgr, so 192 gives #c00000 and 32768 gives #008000. The masks hold each
// part to two digits, which with the # and the closing zero fill the 8 bytes exactly.
std::string colour(std::int32_t bgr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return buf;
}

json surfaceJson(const view::SurfaceView& s) {
  return json{{"exists", s.exists},
              {"title", utf8(s.title)},
              {"indicator", colour(s.indicator)},
              {"indicatorName", view::colourName(s.indicator)},
              {"kommCaption", utf8(s.kommCaption)},
              {"kommText", utf8(s.kommText)},
              {"fehlerCaption", utf8(s.fehlerCaption)},
              {"fehlerText", utf8(s.fehlerText)},
              {"resetCaption", utf8(s.resetCaption)},
              {"resetEnabled", s.resetEnabled},
              {"levelCaption", utf8(s.levelCaption)},
              {"logCaption", utf8(s.logCaption)},
              {"logColour", colour(s.logColour)},
              {"logRed", s.logColour == 255},
              {"testVisible", s.testVisible},
              {"testCaption", utf8(s.testCaption)},
              {"timerRunning", s.timerRunning},
              {"zustand", s.zustand},
              {"schritt", s.schritt}};
}

json worldJson(const view::WorldView& w) {
  json o{{"stateName", utf8(w.stateName)},
         {"state", w.state.describe()},
         {"sendFlag", utf8(view::valueText(w.sendFlag))},
         {"readRequest", utf8(view::valueText(w.readRequest))},
         {"station", utf8(w.station)},
         {"stationStatus", "status " + std::to_string(w.stationStatus) + " (" + view::stationStatusText(w.stationStatus) + ")"},
         {"server", w.serverDown ? "DOWN: creating its objects fails" : "up"},
         {"serverDown", w.serverDown},
         {"templateName", utf8(w.templateName)},
         {"language", std::to_string(w.language) + (w.language == 1 ? " (German)" : w.language == 2 ? " (English)" : "")},
         {"notice", utf8(w.notice)},
         {"plcLink", w.plcLink},
         {"warnings", w.warnings},
         {"reportCount", w.reportCount},
         {"reports", w.reportLines}};
  json texts = json::array();
  for (const auto& t : w.texts) texts.push_back(t.isEmpty() ? std::string("empty") : utf8(view::valueText(t)));
  o["texts"] = texts;
  // One line a CR LF line of each block, as the station shows them; any other value as the view describes it.
  json blocks = json::array();
  // Either templateBlocks or templateValue is set, not both, so the key present tells which form
  // the value has.
  if (w.templateValue.isArray() && w.templateValue.rawArray().bounds.size() == 1 &&
      w.templateValue.rawArray().elements.size() >= 2) {
    for (std::size_t b = 0; b < 2; ++b) {
      const Variant& block = w.templateValue.rawArray().elements[b];
      json lines = json::array();
      if (block.type() != Variant::Type::String) {
        lines.push_back(block.describe());
      } else {
        const String& text = block.rawString();
        // The loop ends only after the piece behind the last CR LF, so an empty block still gives
        // one empty line.
        for (std::size_t at = 0;;) {
          std::size_t crlf = text.find(u"\r\n", at);
          lines.push_back(utf8(text.substr(at, crlf == String::npos ? String::npos : crlf - at)));
          if (crlf == String::npos) break;
          at = crlf + 2;
        }
      }
      blocks.push_back(lines);
    }
    o["templateBlocks"] = blocks;
  } else {
    o["templateValue"] = w.templateValue.describe();
  }
  return o;
}

json chartJson(const Chart& c, std::int64_t now, bool plcLink) {
  json rows = json::array();
  for (std::size_t r = 0; r < Chart::kRows; ++r) {
    // Left out when no PLC is linked; it is the last row, so the others keep their places.
    if (r == Chart::PlcLink && !plcLink) continue;
    json changes = json::array();
    // A change goes out as [ms, value, level], with null where there is no number to draw.
    for (const auto& ch : c.changes(static_cast<Chart::Row>(r)))
      changes.push_back(json::array({ch.ms, ch.value, ch.level ? json(*ch.level) : json(nullptr)}));
    rows.push_back(json{{"name", Chart::kNames[r]}, {"changes", changes}});
  }
  return json{{"now", now}, {"window", Chart::kWindowMs}, {"rows", rows}};
}

}  // namespace

// In the order of Row, since chartJson takes a name by the row's index.
const std::array<const char*, Chart::kRows> Chart::kNames{"PLC state", "station status", "send flag", "read request",
                                                          "Verbunden", "Modbus link"};

// Only the value's text decides whether something changed, not the level. The front entry goes
// once the second is at or before the window's start: with entries at 0, 100000 and 400000 and ms
// 450000 the start is 150000, so 0 goes and 100000 stays as the value there. ms must not run
// backwards, as only the front is examined.
void Chart::sample(std::int64_t ms, Row row, const std::string& value, std::optional<double> level) {
  auto& changes = rows_[row];
  if (!changes.empty() && changes.back().value == value) {
    // Nothing new; only what has left the window goes.
  } else if (!changes.empty() && changes.back().ms == ms) {
    // Of several values within one millisecond the last one stands.
    changes.back() = Change{ms, value, level};
  } else {
    changes.push_back(Change{ms, value, level});
  }
  while (changes.size() > 1 && changes[1].ms <= ms - kWindowMs) changes.pop_front();
}

// Types without a number, strings among them, give no level; their text can still be kept as a
// change.
std::optional<double> levelOf(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::I2: return v.rawI2();
    case Variant::Type::I4: return v.rawI4();
    case Variant::Type::R8: return v.rawR8();
    case Variant::Type::Bool: return v.rawBool() ? 1.0 : 0.0;
    default: return std::nullopt;
  }
}

std::string stateMessage(const Frame& f) {
  // surface and world must both be set; chart may be null, and the message then has no chart key.
  json m{{"type", "state"},
         {"sentAt", f.sentAtMs},
         {"surface", surfaceJson(*f.surface)},
         {"world", worldJson(*f.world)},
         {"health", f.health},
         {"log", f.log},
         {"trace", f.trace},
         {"plc", f.plcLink}};
  if (f.chart) m["chart"] = chartJson(*f.chart, f.nowMs, f.plcLink);
  // A text the control holds is any UTF-16; what cannot be UTF-8 is shown replaced, never refused.
  return m.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kw::web
