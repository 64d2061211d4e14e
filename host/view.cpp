/*
 * Draws the control's surface and the simulated world as two bordered text panels with warning and
 * report rows beneath. surfaceView copies the control's texts and states into a snapshot; render
 * then fills a Panel from each snapshot, boxes both, sets them side by side or stacked by the
 * terminal's width, and appends noteRows. Bytes and columns are counted apart, because escape
 * sequences and wide characters make them differ. viewWidth, rowCount, widestRow and fitRows let a
 * caller measure or trim the finished text against a terminal; nothing is kept between calls.
 */
#include "host/view.h"

#include <algorithm>
#include <cstdio>

#include "control/ocr.h"
#include "system/text_width.h"

namespace kw::view {

namespace {

// Inner widths, without the borders: boxed adds one column on each side, so side by side the view
// takes 60 + 2 + 58 = 120 columns, and stacked 60.
constexpr int kLeftWidth = 58;
constexpr int kRightWidth = 56;
constexpr int kGap = 2;

// Control characters would move the cursor: they are shown as escapes.
String shownText(StringView text) {
  // The result can be longer than the input, since CR, LF and tab become two characters each;
  // wrapped therefore measures and cuts this text, not the one it was given.
  String shown;
  for (char16_t c : text) {
    if (c == u'\r') shown += u"\\r";
    else if (c == u'\n') shown += u"\\n";
    else if (c == u'\t') shown += u"\\t";
    else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) shown += u'?';
    else shown += c;
  }
  return shown;
}

// A line of a panel: the bytes to print and the columns they take.
struct Line {
  std::string bytes;
  int width = 0;
};

class Panel {
 public:
  Panel(int width, bool ansi) : width_(width), ansi_(ansi) {}

  // Adds text to the current line, styled when escapes are on.
  Panel& add(StringView text, const char* style = nullptr) {
    if (ansi_ && style) current_.bytes += style;
    current_.bytes += utf8(text);
    current_.width += text::columns(text);
    // The style is closed after each piece, so that no colour runs into the padding or the border
    // that follows.
    if (ansi_ && style) current_.bytes += "\x1b[0m";
    return *this;
  }
  Panel& add(const std::string& ascii, const char* style = nullptr) { return add(u16(ascii), style); }
  Panel& add(const char* ascii, const char* style = nullptr) { return add(u16(ascii), style); }
  // Fills with blanks up to a column counted from 0; a line already at or past it stays as it is.
  Panel& pad(int column) {
    if (current_.width < column) current_.bytes.append(static_cast<std::size_t>(column - current_.width), ' ');
    current_.width = std::max(current_.width, column);
    return *this;
  }
  // Closes the current line, even an empty one, which gives a blank row. Text that is added but
  // not ended does not reach lines().
  void end() {
    lines_.push_back(std::move(current_));
    current_ = Line{};
  }
  // A label followed by a text that wraps within the panel under its own column.
  void field(const std::string& label, int column, StringView text, const char* style = nullptr) {
    add(label);
    // At least one blank parts label and text: a label of 19 columns with column 18 puts the text
    // at 20, and its further lines align there too.
    int at = std::max(column, current_.width + 1);
    pad(at);
    wrapped(at, text, style);
  }
  // Writes from the current position, which the caller must already have brought to column, and
  // ends every line it writes, the last included, so no end() is needed after it. take counts
  // UTF-16 units, w counts columns. An empty text still gives one line, as the loop body runs
  // before its test.
  void wrapped(int column, StringView text, const char* style = nullptr) {
    // One column stays free before the right border: width 56 and column 18 leave a room of 37.
    int room = std::max(8, width_ - column - 1);
    String shown = shownText(text);
    std::size_t at = 0;
    bool first = true;
    do {
      if (!first) pad(column);
      std::size_t take = 0;
      int w = 0;
      while (at + take < shown.size()) {
        std::size_t units = 0;
        int cw = text::columns(codePointAt(shown, at + take, units));
        if (w + cw > room) break;
        take += units;
        w += cw;
      }
      if (take == 0) take = 1;  // a room too narrow for even one character
      // Lines break after a blank where the text has one.
      if (at + take < shown.size() && shown[at + take] != u' ') {
        // The blank stays at the end of the upper line. With a room of 8, "abc defghij" first
        // takes "abc defg", falls back to "abc " and goes on with "defghij". A blank at index 0 is
        // passed over, as breaking there would give a line of that blank alone; a word longer than
        // the room is cut where the room ends.
        std::size_t blank = StringView(shown).substr(at, take).rfind(u' ');
        if (blank != StringView::npos && blank > 0) take = blank + 1;
      }
      add(StringView(shown).substr(at, take), style);
      end();
      at += take;
      first = false;
    } while (at < shown.size());
  }
  std::vector<Line>& lines() { return lines_; }
  int width() const { return width_; }

 private:
  int width_;
  bool ansi_;
  Line current_;
  std::vector<Line> lines_;
};

// The cases are Windows colour values with red in the lowest byte: 65535 is 0x00FFFF, red and
// green together, thus yellow. A colour not listed is only made bold.
const char* indicatorStyle(std::int32_t colour) {
  switch (colour) {
    case 0: return "\x1b[1;90m";
    case 32768: return "\x1b[1;32m";
    case 65535: return "\x1b[1;33m";
    case 192: return "\x1b[1;31m";
    default: return "\x1b[1m";
  }
}

void surfacePanel(Panel& p, const SurfaceView& s, bool ansi) {
  (void)ansi;
  if (!s.exists) {
    p.add(" (no control on the screen)");
    p.end();
    return;
  }
  p.add(" ");
  p.wrapped(1, s.title.empty() ? String(u"(no title)") : s.title, "\x1b[1m");
  p.add(" ").add(u"\u25CF", indicatorStyle(s.indicator)).add(" ");
  // Three columns are taken by now, so a caption of up to 16 columns keeps its text at column 20;
  // a longer one pushes it to the right.
  p.field(utf8(s.kommCaption), 20, s.kommText);
  p.add("   ");
  p.field(utf8(s.fehlerCaption), 20, s.fehlerText);
  // field has already ended its line, so this makes a blank row above the buttons.
  p.end();
  // The buttons: disabled ones dim, the log button in its back colour.
  p.add(" ");
  p.add("[ " + utf8(s.resetCaption) + " ]", s.resetEnabled ? "\x1b[30;47m" : "\x1b[2;37m");
  p.add("  ");
  p.add("[ " + utf8(s.logCaption) + " ]", s.logColour == 255 ? "\x1b[1;97;41m" : "\x1b[30;47m");
  p.add("  ");
  p.add("[ " + utf8(s.levelCaption) + " ]", "\x1b[30;47m");
  if (s.testVisible) p.add("  ").add("[ " + utf8(s.testCaption) + " ]", "\x1b[30;47m");
  p.end();
  p.end();
  p.add(" indicator " + colourName(s.indicator) + ", reset " + (s.resetEnabled ? "enabled" : "disabled") +
        ", log file button " + colourName(s.logColour));
  p.end();
  p.add(" level " + utf8(s.levelCaption) + ", timer " + (s.timerRunning ? "running" : "stopped") + ", step " +
        std::to_string(s.schritt) + ", Zustand " + std::to_string(s.zustand));
  p.end();
}

void memoryPlcRows(Panel& p, const WorldView& w) {
  p.add(" PLC  ");
  p.wrapped(6, w.stateName);
  p.field("   state", 18, valueText(w.state), "\x1b[1m");
  p.field("   send flag", 18, valueText(w.sendFlag));
  p.field("   read request", 18, valueText(w.readRequest));
  for (int i = 0; i < 6; ++i) {
    // The index runs through both blocks: i = 4 gives 2.2, the second line of block 2.
    std::string label = "   text " + std::to_string(i / 3 + 1) + "." + std::to_string(i % 3 + 1);
    p.field(label, 18, w.texts[static_cast<std::size_t>(i)].isEmpty() ? String(u"empty") : valueText(w.texts[static_cast<std::size_t>(i)]));
  }
}

void plcLinkRows(Panel& p, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The address first, in bold; the link and the values under it.
    p.add(i == 0 ? " " : "   ");
    p.wrapped(i == 0 ? 1 : 3, u16(lines[i]), i == 0 ? "\x1b[1m" : nullptr);
  }
}

// With a linked PLC its lines take the place of the values in memory. The labels from Station on
// are padded to 10 columns, the column that wrapped is given; a label of another length would put
// the further lines out of step with the first.
void worldPanel(Panel& p, const WorldView& w) {
  if (!w.plcLink.empty()) {
    plcLinkRows(p, w.plcLink);
  } else {
    memoryPlcRows(p, w);
  }
  p.add(" Station  ");
  p.wrapped(10, w.station + u": status " + decimal(w.stationStatus) + u" (" + u16(stationStatusText(w.stationStatus)) + u")");
  p.add(" Server   ");
  p.wrapped(10, w.serverDown ? String(u"DOWN: creating its objects fails") : String(u"up"),
            w.serverDown ? "\x1b[1;31m" : nullptr);
  p.add(" Template ");
  p.wrapped(10, w.templateName);
  // Only an array of one dimension with two or more elements is shown as blocks, and of it the
  // first two; the size test keeps the index below in range.
  if (w.templateValue.isArray() && w.templateValue.rawArray().bounds.size() == 1 &&
      w.templateValue.rawArray().elements.size() >= 2) {
    for (int b = 0; b < 2; ++b) {
      const Variant& block = w.templateValue.rawArray().elements[static_cast<std::size_t>(b)];
      std::string label = "   block " + std::to_string(b + 1);
      if (block.type() != Variant::Type::String) {
        p.field(label, 12, u16(block.describe()));
        continue;
      }
      // One row per CR LF line, as the station shows the block.
      const String& text = block.rawString();
      std::size_t at = 0;
      bool first = true;
      // "A\r\nB" gives the rows "| A" and "| B", and a text that ends in CR LF gives a last row
      // with the bar alone. A lone CR or LF does not split; it shows as an escape. The later rows
      // get an empty label, which field still pads to column 12.
      for (;;) {
        std::size_t crlf = text.find(u"\r\n", at);
        String part = text.substr(at, crlf == String::npos ? String::npos : crlf - at);
        p.field(first ? label : std::string(), 12, u"| " + part);
        first = false;
        if (crlf == String::npos) break;
        at = crlf + 2;
      }
    }
  } else {
    p.field("   value", 12, u16(w.templateValue.describe()));
  }
  p.add(" Language ");
  p.wrapped(10, decimal(w.language) + (w.language == 1 ? u" (German)" : w.language == 2 ? u" (English)" : u""));
  if (!w.notice.empty()) {
    p.add(" Note     ");
    p.wrapped(10, w.notice);
  }
}

// width counts both corners: for "Control" and 60 the head takes 11 columns, 48 dashes follow and
// the last corner makes 60. The title is measured in bytes, so it has to be ASCII.
void frame(std::string& out, const char* title, int width, bool top) {
  std::string t = top ? std::string("+- ") + title + " " : "+";
  out += t;
  for (int i = static_cast<int>(t.size()); i < width - 1; ++i) out += '-';
  out += '+';
}

std::vector<std::string> boxed(Panel& p, const char* title) {
  std::vector<std::string> rows;
  std::string row;
  frame(row, title, p.width() + 2, true);
  rows.push_back(row);
  for (auto& l : p.lines()) {
    row = "|" + l.bytes;
    // Padding goes by the counted columns, not by the bytes, so that styled and plain lines end at
    // the same border.
    if (l.width < p.width()) row.append(static_cast<std::size_t>(p.width() - l.width), ' ');
    row += "|";
    rows.push_back(row);
  }
  row.clear();
  frame(row, title, p.width() + 2, false);
  rows.push_back(row);
  return rows;
}

// The warning and report rows under the panels.
std::vector<Line> noteRows(const WorldView& w, const Style& style, int width) {
  Panel p(width, style.ansi);
  const char* warn = "\x1b[1;33m";
  if (style.complete) {
    for (const auto& text : w.warnings) {
      p.add(" warning: ", warn);
      p.wrapped(10, u16(text));
    }
  } else if (!w.warnings.empty()) {
    // The first only; the final view of a headless run lists them all.
    std::string label = w.warnings.size() == 1 ? " warning: " : " warning 1 of " + std::to_string(w.warnings.size()) + ": ";
    p.add(label, warn);
    // The label is ASCII, so its size is also the column where the text begins.
    p.wrapped(static_cast<int>(label.size()), u16(w.warnings.front()));
    // Two rows at most, so that the view keeps its height.
    while (p.lines().size() > kNoteRows - 1) p.lines().pop_back();
  }
  // The live view keeps the rows free, so that a warning neither moves the
  // pane nor makes the terminal too small.
  if (style.ansi && !style.complete)
    while (p.lines().size() < kNoteRows - 1) p.end();
  if (w.reportCount == 0) {
    p.add(" error reports: none");
    p.end();
  } else {
    std::string head = " error reports: " + std::to_string(w.reportCount);
    if (style.complete) {
      p.add(head + ", newest last:", "\x1b[1;31m");
      p.end();
      for (const auto& line : w.reportLines) {
        p.add("   ");
        p.wrapped(3, u16(line));
      }
    } else {
      p.add(head, "\x1b[1;31m");
      if (!w.reportLines.empty()) {
        // One row: cut where the view ends.
        String newest = shownText(u16(", newest " + w.reportLines.back()));
        int room = width - static_cast<int>(head.size());
        // take grows only after a character has fitted, so the one that drives room below zero is
        // left out: with room for 2 columns, three narrow characters stop at take 2. Stepping by
        // units keeps a surrogate pair whole.
        std::size_t take = 0;
        for (std::size_t units = 0; take < newest.size(); take += units) {
          room -= text::columns(codePointAt(newest, take, units));
          if (room < 0) break;
        }
        p.add(StringView(newest).substr(0, take));
      }
      p.end();
    }
  }
  // lines() returns a reference to the local panel's rows, so without the move they would be
  // copied.
  return std::move(p.lines());
}

}  // namespace

String valueText(const Variant& v) {
  if (v.type() == Variant::Type::String) return v.rawString();
  return u16(v.describe());
}

std::string stationStatusText(std::int32_t s) {
  switch (s) {
    case 0: return "not ready";
    case 1: return "ready";
    case 2: case 3: case 4: return "fault";
    default: return "unknown status";
  }
}

std::string colourName(std::int32_t colour) {
  switch (colour) {
    case 0: return "black";
    case 32768: return "green";
    case 65535: return "yellow";
    case 192: return "dark red";
    case 0xC0C0C0: return "grey";
    case 255: return "red";
    default: {
      char buf[16];
      // Red is the lowest byte, so the bytes are written from low to high: 0x804020 gives #204080.
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
      return buf;
    }
  }
}

SurfaceView surfaceView(const OCR* c, const KitText& kitText) {
  SurfaceView s;
  // Without a control the defaults stay, with exists false, and surfacePanel shows its one-line
  // notice instead.
  if (!c) return s;
  const Surface& f = c->surface;
  s.exists = true;
  s.title = f.Ueberschrift.headerText();
  s.indicator = f.ShapeKomm.FillColor();
  // An empty std::function would throw when called, so without a kit the key itself serves as the
  // caption.
  s.kommCaption = kitText ? kitText(f.KommBeschriftung.textKey()) : f.KommBeschriftung.textKey();
  s.kommText = f.KommText.TextOff();
  s.fehlerCaption = kitText ? kitText(f.FehlerBeschriftung.textKey()) : f.FehlerBeschriftung.textKey();
  s.fehlerText = f.FehlerText.TextOff();
  s.resetCaption = f.CommandReset.Caption();
  // A hidden button counts as disabled too.
  s.resetEnabled = f.CommandReset.enabled() && f.CommandReset.visible();
  s.levelCaption = f.CommandLevel.Caption();
  s.logCaption = f.CommandLogFile.Caption();
  s.logColour = f.CommandLogFile.BackColor();
  s.testVisible = f.CommandTest.visible();
  s.testCaption = f.CommandTest.Caption();
  s.timerRunning = c->Timer && c->Timer->enabled();
  s.zustand = c->Daten.Zustand;
  s.schritt = c->Daten.Schritt;
  return s;
}

std::string keyHelp(bool plcLink) {
  return std::string(" keys: r reset  l level  f log file  0-9 station  p read  s send  g language  x server  ") +
         (plcLink ? "c retry  " : "") + "e edit  v pane  ? help  q quit";
}

std::string render(const SurfaceView& surface, const WorldView& world, const Style& style) {
  Panel left(kLeftWidth, style.ansi), right(kRightWidth, style.ansi);
  surfacePanel(left, surface, style.ansi);
  worldPanel(right, world);
  std::vector<std::string> a = boxed(left, "Control"), b = boxed(right, "Simulated world");
  std::string out;
  // viewWidth gives 120 or 60, so this holds just when both boxes fit beside each other.
  if (viewWidth(style.columns) > kLeftWidth + 2) {
    // Stands in for the left rows once the left box has ended, so that the right one keeps its
    // column.
    std::string blank(static_cast<std::size_t>(kLeftWidth + 2), ' ');
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      out += i < a.size() ? a[i] : blank;
      if (i < b.size()) out += std::string(kGap, ' ') + b[i];
      out += '\n';
    }
  } else {
    for (const auto& r : a) out += r + '\n';
    for (const auto& r : b) out += r + '\n';
  }
  for (const auto& l : noteRows(world, style, viewWidth(style.columns))) out += l.bytes + '\n';
  return out;
}

std::string reportLine(double number, const String& location, const String& text, std::int64_t count) {
  // The range is tested before the cast, since converting a double outside the 32-bit range is
  // undefined. -2147467259 prints as 0x80004005; a positive number or one with a fraction goes
  // through %.15g.
  char n[48];
  // A COM error's number reads better in hex, as its documentation writes it.
  if (number < 0 && number >= -2147483648.0 && number == static_cast<std::int32_t>(number))
    std::snprintf(n, sizeof n, "0x%08X", static_cast<std::uint32_t>(static_cast<std::int32_t>(number)));
  else
    std::snprintf(n, sizeof n, "%.15g", number);
  // The report's title, flag and number come first, each between ###; the location follows them.
  std::size_t mark = location.rfind(u"###");
  String where = mark == String::npos ? location : location.substr(mark + 3);
  std::string line = std::string(n) + " at " + utf8(where) + ": " + utf8(text);
  if (count > 1) line += " (" + std::to_string(count) + " times)";
  return line;
}

// The result is 120 or 60 and nothing between: 119 columns give 60, and so do 40, so it can exceed
// the width passed in.
int viewWidth(int columns) {
  const int wide = kLeftWidth + kRightWidth + 4 + kGap;
  return columns >= wide ? wide : std::max(kLeftWidth, kRightWidth) + 2;
}

// Line ends are counted, so text after the last '\n' does not count as a row.
int rowCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

namespace {
// Calls column(byteOffset, columns) for each character, skipping escape sequences.
template <class F>
void eachColumn(const std::string& row, F column) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    // Skips to the sequence's final byte, 0x40 to 0x7E. The bracket after ESC lies in that range
    // too and is therefore excluded: in ESC[1;31m the skip stops at the m, and the loop's own step
    // passes it.
    if (c == 0x1b) {
      ++i;
      while (i < row.size() && !(row[i] >= 0x40 && row[i] <= 0x7E && row[i] != '[')) ++i;
      continue;
    }
    Utf8Char ch = decodeUtf8(std::string_view(row).substr(i));
    // A broken sequence is drawn as U+FFFD.
    const int width = text::columns(ch.code);
    // The callback ends the walk early by returning false, as fitRows does once the row is full.
    if (!column(i, width)) return;
    i += ch.length - 1;
  }
}
}  // namespace

int widestRow(const std::string& text) {
  int widest = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string row = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    int w = 0;
    // The comma expression adds the width and then returns true, so the walk goes through the
    // whole row.
    eachColumn(row, [&](std::size_t, int width) { return w += width, true; });
    widest = std::max(widest, w);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return widest;
}

std::string fitRows(const std::string& text, int columns) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string row = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    int w = 0;
    std::size_t cut = std::string::npos;
    eachColumn(row, [&](std::size_t i, int width) {
      // A wide character that would cross the edge is left out whole; one of no width still fits a
      // full row.
      if (w + width > columns) {
        cut = i;
        return false;
      }
      w += width;
      return true;
    });
    // The cut may have dropped the row's closing escape; without this reset its colour would run
    // on into the rows below.
    if (cut != std::string::npos) row = row.substr(0, cut) + "\x1b[0m";
    out += row;
    if (nl == std::string::npos) break;
    out += '\n';
    at = nl + 1;
  }
  return out;
}

}  // namespace kw::view
