/*
 * Collects values and events of a run by tick and renders them as one SVG picture. A value is kept
 * only when its written form changes, an event each time, both up to a limit past which they are
 * only counted. The rendering lays out a lane for each value line, then one for each kind of
 * marker, then the axis, all on one horizontal scale from tick 0 to the end. Samples of a line
 * must come in tick order, because a value is drawn up to the tick of the next change.
 */
#include "host/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "host/scenario_parser.h"

namespace kw::scenario {

namespace {

struct LineLook {
  const char* id;
  const char* name;
  const char* colour;
};
// The rows follow the numbers of Timeline::Line: sample uses that number to pick the series, and
// svg pairs series i with row i. Another order here would put names and colours on the wrong
// lanes.
constexpr std::array<LineLook, Timeline::kLines> kLook = {{
    {"plc-state", "PLC state", "#1f5fa8"},
    {"station-status", "station status", "#8a4baf"},
    {"send-flag", "send flag", "#c26a00"},
    {"read-request", "read request", "#2e8b57"},
}};

// The plot is 1000 - 170 - 30 = 800 units wide, from 170 to 970.
constexpr double kWidth = 1000, kLeft = 170, kRight = 30, kPlot = kWidth - kLeft - kRight;
constexpr double kTop = 50, kLane = 50, kGap = 22, kMarkerLane = 44;

// One decimal at most: 22.46 gives "22.5" and 50.04 gives "50".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// The height at which a value is drawn. A value without one leaves a gap in the line but still
// gets its step with the hover text. Infinities and NaN are kept out because they would spoil the
// lane's range.
std::optional<double> levelOf(const Variant& v) {
  switch (v.type()) {
    // True is drawn high, whatever its number.
    case Variant::Type::Bool: return v.rawBool() ? 1.0 : 0.0;
    case Variant::Type::I2: return v.rawI2();
    case Variant::Type::I4: return v.rawI4();
    case Variant::Type::R8: return std::isfinite(v.rawR8()) ? std::optional<double>(v.rawR8()) : std::nullopt;
    default: return std::nullopt;
  }
}

const char* kindColour(const std::string& kind) {
  if (kind == "E") return "#c0392b";
  if (kind == "S") return "#2e8b57";
  if (kind == "K") return "#1f5fa8";
  return "#707070";
}

}  // namespace

// The result goes into attributes as well as element text, so quotes are escaped too.
std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    // XML 1.0 holds no control character but tab and the line ends, and neither U+FFFE nor U+FFFF.
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    // In UTF-8 the two are EF BF BE and EF BF BF; masking the last byte with FE turns both into
    // BE, so one comparison finds either.
    const bool nonCharacter = c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                              (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
    // U+FFFD takes the place of the character. For the three-byte case two more bytes are skipped
    // here and the loop steps over the third.
    if (control || nonCharacter) {
      out += "\xEF\xBF\xBD";
      if (nonCharacter) i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

void Timeline::sample(std::int64_t tick, Line line, const std::optional<Variant>& value) {
  Series& s = series_[static_cast<std::size_t>(line)];
  std::string written = value ? formatValue(*value) : "none";
  // The first sample is stored whatever its text, as there is no earlier one to compare with.
  if (!s.changes.empty() && s.last == written) return;
  // Updated even when the change is then dropped, so that the count below is of changes and not of
  // samples.
  s.last = written;
  if (s.changes.size() >= kMaxChanges) {
    // Only the first drop sets the tick, which is where svg ends the line.
    if (s.dropped++ == 0) s.firstDropped = tick;
    return;
  }
  s.changes.push_back(Change{tick, std::move(written), value ? levelOf(*value) : std::nullopt});
}

void Timeline::mark(std::int64_t tick, MarkerKind kind, std::string label, std::string text) {
  const auto k = static_cast<std::size_t>(kind);
  // The limit holds for each kind by itself, so a flood of log lines does not push out transfers.
  if (kept_[k] >= kMaxMarkers) {
    ++droppedMarkers_[k];
    return;
  }
  ++kept_[k];
  markers_.push_back(Marker{tick, kind, std::move(label), std::move(text)});
}

std::string Timeline::svg(const std::string& title, std::int64_t end) const {
  // x divides by the end, so a run of no ticks counts as one.
  end = std::max<std::int64_t>(end, 1);
  // With an end of 200, tick 50 lies at 170 + 800 * 50 / 200 = 370.
  auto x = [&](std::int64_t tick) { return kLeft + kPlot * static_cast<double>(tick) / static_cast<double>(end); };
  const double markersTop = kTop + kLines * (kLane + kGap);
  // With four value lines the markers begin at 50 + 4 * 72 = 338; three marker lanes then put the
  // axis at 338 + 198 - 22 + 8 = 522 and make the height 582.
  const double axisY = markersTop + kMarkerLanes * (kMarkerLane + kGap) - kGap + 8;
  const double height = axisY + 60;

  std::string o;
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(height) +
       "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) + "\" font-family=\"sans-serif\" font-size=\"12\"" +
       " data-ticks=\"" + std::to_string(end) + "\">\n";
  o += "<title>" + xmlEscape(title) + "</title>\n";
  o += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  o += "<text x=\"10\" y=\"24\" font-size=\"15\" font-weight=\"bold\">" + xmlEscape(title) + "</text>\n";

  for (std::size_t i = 0; i < kLines; ++i) {
    const Series& s = series_[i];
    const LineLook& look = kLook[i];
    const double top = kTop + static_cast<double>(i) * (kLane + kGap);
    // Starting from 0 to 1 keeps the range at least 1 wide, so y cannot divide by zero, and a flag
    // fills the whole lane.
    double lo = 0, hi = 1;
    for (const auto& c : s.changes)
      if (c.level) lo = std::min(lo, *c.level), hi = std::max(hi, *c.level);
    // SVG counts y downwards, so lo lies at the lane's bottom edge. In a range of 0 to 4, level 2
    // lies at top + 25.
    auto y = [&](double level) { return top + kLane - (level - lo) / (hi - lo) * kLane; };

    o += "<g class=\"series\" id=\"" + std::string(look.id) + "\">\n";
    o += "<text x=\"10\" y=\"" + num(top + kLane / 2 + 4) + "\">" + look.name + "</text>\n";
    o += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(top + 4) + "\" text-anchor=\"end\" fill=\"#777\">" +
         num(hi) + "</text>\n";
    o += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(top + kLane + 4) +
         "\" text-anchor=\"end\" fill=\"#777\">" + num(lo) + "</text>\n";
    o += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(top) + "\" width=\"" + num(kPlot) + "\" height=\"" +
         num(kLane) + "\" fill=\"#f6f7f9\"/>\n";

    std::string path;
    std::string steps;
    // True while the line is open: the next level then joins it with a vertical stroke, and
    // otherwise starts a new piece.
    bool drawn = false;
    for (std::size_t k = 0; k < s.changes.size(); ++k) {
      const Change& c = s.changes[k];
      // Past the changes kept, the line stops: its value there is not known.
      const std::int64_t to = k + 1 < s.changes.size() ? s.changes[k + 1].tick : s.dropped ? s.firstDropped : end;
      const double x0 = x(c.tick), x1 = x(to);
      if (c.level) {
        // In the first lane, a flag that is false at tick 0 and true from tick 50 to the end at
        // 200 gives "M170 100 H370 V50 H970".
        path += (drawn ? " V" + num(y(*c.level)) : " M" + num(x0) + " " + num(y(*c.level))) + " H" + num(x1);
        drawn = true;
      } else {
        drawn = false;
      }
      const std::string v = xmlEscape(c.value);
      // The minimum width keeps short steps within reach of the mouse: in a run of 4000 ticks, one
      // tick is only 0.2 units wide.
      steps += "<rect class=\"step\" x=\"" + num(x0) + "\" y=\"" + num(top) + "\" width=\"" +
               num(std::max(x1 - x0, 0.5)) + "\" height=\"" + num(kLane) + "\" fill=\"transparent\" data-from=\"" +
               std::to_string(c.tick) + "\" data-to=\"" + std::to_string(to) + "\" data-value=\"" + v +
               "\"><title>" + look.name + " " + v + ", ticks " + std::to_string(c.tick) + " to " +
               std::to_string(to) + "</title></rect>\n";
      // The value is written only where there is room for it, with an end of 200 from 10 ticks on.
      // The maximum keeps the text of a high level inside the lane.
      if (x1 - x0 >= 40 && c.level)
        steps += "<text x=\"" + num(x0 + 3) + "\" y=\"" + num(std::max(y(*c.level) - 3, top + 10)) +
                 "\" font-size=\"10\" fill=\"" + look.colour + "\" pointer-events=\"none\">" + v + "</text>\n";
    }
    if (!path.empty())
      o += "<path class=\"line\" d=\"" + path.substr(1) + "\" fill=\"none\" stroke=\"" + look.colour +
           "\" stroke-width=\"2\"/>\n";
    // Added after the line, so that the transparent rectangles lie on top and receive the mouse.
    o += steps;
    if (s.dropped > 0)
      o += "<text class=\"dropped\" x=\"" + num(kLeft + kPlot) + "\" y=\"" + num(top - 3) +
           "\" text-anchor=\"end\" fill=\"#c0392b\">" + std::to_string(s.dropped) + " later changes not drawn</text>\n";
    o += "</g>\n";
  }

  struct MarkerLane {
    MarkerKind kind;
    const char* id;
    const char* name;
  };
  constexpr std::array<MarkerLane, kMarkerLanes> lanes = {{
      {MarkerKind::Transfer, "transfers", "transfers"},
      {MarkerKind::Log, "log", "log lines"},
      {MarkerKind::Report, "reports", "error reports"},
  }};
  for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
    const double top = markersTop + static_cast<double>(lane) * (kMarkerLane + kGap);
    const MarkerKind kind = lanes[lane].kind;
    o += "<g class=\"markers\" id=\"" + std::string(lanes[lane].id) + "\">\n";
    o += "<text x=\"10\" y=\"" + num(top + kMarkerLane / 2 + 4) + "\">" + lanes[lane].name + "</text>\n";
    o += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(top) + "\" width=\"" + num(kPlot) + "\" height=\"" +
         num(kMarkerLane) + "\" fill=\"#f6f7f9\"/>\n";
    // Counted afresh for each lane, so markers of different kinds do not push each other down.
    std::map<std::int64_t, int> atTick;
    for (const auto& m : markers_) {
      if (m.kind != kind) continue;
      // Markers of one tick stack in four rows, then overlap.
      const int row = atTick[m.tick]++ % 4;
      // The last row has its centre at 7 + 30 = 37, so a marker reaching 4.5 units either way
      // stays within the lane's 44.
      const double cx = x(m.tick), cy = top + 7 + row * 10;
      // Begins inside the start tag, closes it and adds the title; each case below opens its
      // element before this and closes it after.
      const std::string common = " data-tick=\"" + std::to_string(m.tick) + "\" data-label=\"" + xmlEscape(m.label) +
                                 "\"><title>" + xmlEscape(m.text) + "</title>";
      switch (kind) {
        case MarkerKind::Transfer: {
          // A send points up (to the server), a read down (to the PLC); a failed one is red.
          const bool send = m.label == "send";
          const std::string_view fail = "-> FAIL";
          // The outcome is read from the end of the text. The size test must come first, since the
          // subtraction would wrap round for a shorter text.
          const bool failed =
              m.text.size() >= fail.size() && m.text.compare(m.text.size() - fail.size(), fail.size(), fail) == 0;
          // A negative offset is upwards; the base of the triangle lies as far on the other side
          // of the centre.
          const double tip = send ? -4.5 : 4.5;
          o += "<path class=\"marker\" d=\"M" + num(cx) + " " + num(cy + tip) + " L" + num(cx + 4.5) + " " +
               num(cy - tip) + " L" + num(cx - 4.5) + " " + num(cy - tip) + " Z\" fill=\"" +
               (failed ? "#c0392b" : send ? "#c26a00" : "#2e8b57") + "\"" + common + "</path>\n";
          break;
        }
        case MarkerKind::Log:
          o += "<circle class=\"marker\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"4\" fill=\"" +
               kindColour(m.label) + "\"" + common + "</circle>\n";
          break;
        case MarkerKind::Report:
          o += "<rect class=\"marker\" x=\"" + num(cx - 4) + "\" y=\"" + num(cy - 4) +
               "\" width=\"8\" height=\"8\" fill=\"#c0392b\"" + common + "</rect>\n";
          break;
      }
    }
    if (const std::int64_t dropped = droppedMarkers_[static_cast<std::size_t>(kind)]; dropped > 0)
      o += "<text class=\"dropped\" x=\"" + num(kLeft + kPlot) + "\" y=\"" + num(top - 3) +
           "\" text-anchor=\"end\" fill=\"#c0392b\">" + std::to_string(dropped) + " later markers not drawn</text>\n";
    o += "</g>\n";
  }

  o += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(axisY) + "\" x2=\"" + num(kLeft + kPlot) + "\" y2=\"" +
       num(axisY) + "\" stroke=\"#333\"/>\n";
  // Rounded up, so that there are at most 11 labels: an end of 95 gives a step of 10 and labels
  // from 0 to 90.
  const std::int64_t step = std::max<std::int64_t>(1, (end + 9) / 10);
  for (std::int64_t t = 0; t <= end; t += step) {
    o += "<line x1=\"" + num(x(t)) + "\" y1=\"" + num(axisY) + "\" x2=\"" + num(x(t)) + "\" y2=\"" +
         num(axisY + 5) + "\" stroke=\"#333\"/>\n";
    o += "<text x=\"" + num(x(t)) + "\" y=\"" + num(axisY + 18) + "\" text-anchor=\"middle\">" + std::to_string(t) +
         "</text>\n";
  }
  o += "<text x=\"" + num(kLeft + kPlot / 2) + "\" y=\"" + num(axisY + 38) +
       "\" text-anchor=\"middle\" fill=\"#555\">ticks (virtual seconds); true is drawn high; hover for values and "
       "texts</text>\n";
  o += "</svg>\n";
  return o;
}

}  // namespace kw::scenario
