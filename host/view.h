#pragma once
// The terminal view of `kw_ocr run`: the control's surface as the operator
// sees it and, beside it, the simulated world. Rendering is a pure function
// of two snapshots, so the live view, `--ticks` and the tests share it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "outside/text.h"
#include "outside/variant.h"

namespace kw {
class OCR;
}

namespace kw::view {

struct SurfaceView {
  bool exists = false;  // a control is on the screen
  String title;
  std::int32_t indicator = 0;  // Windows colour value
  String kommCaption, kommText;
  String fehlerCaption, fehlerText;
  String resetCaption;
  bool resetEnabled = false;
  String levelCaption;
  String logCaption;
  std::int32_t logColour = 0;
  bool testVisible = false;
  String testCaption;
  bool timerRunning = false;
  std::int16_t zustand = 0, schritt = 0;
};

struct WorldView {
  String stateName;
  Variant state, sendFlag, readRequest;
  std::array<Variant, 6> texts;  // block 1 lines 1-3, block 2 lines 1-3
  String station;
  std::int32_t stationStatus = 0;
  String templateName;
  Variant templateValue;
  bool serverDown = false;
  std::int32_t language = 1;
  String notice;  // the last message box or what a key did
  // The link's lines (address, state, values read in the last pass) when a
  // real PLC is behind the server; they stand in the place of the values above.
  std::vector<std::string> plcLink;
  // Under both panels: what the PLC program does that the control cannot
  // take as meant, and the reports that reached the error-message component.
  std::vector<std::string> warnings;
  std::int64_t reportCount = 0;
  std::vector<std::string> reportLines;  // newest last
};

struct Style {
  bool ansi = false;   // colours and emphasis by escape sequences
  int columns = 120;   // side by side from 118 columns on, else one above the other
  // Every warning and report line, as the final view of a headless run prints
  // them; otherwise they take at most kNoteRows rows, and in the live view
  // (ansi) always that many.
  bool complete = false;
};

inline constexpr int kNoteRows = 3;

// The kit's text of a design-time key (the two captions).
using KitText = std::function<String(const String& key)>;

SurfaceView surfaceView(const OCR* control, const KitText& kitText);

// "NUMBER at LOCATION: TEXT", and the count when it came more than once.
std::string reportLine(double number, const String& location, const String& text, std::int64_t count);

// One line for the keys of the live view; c retries a linked PLC.
std::string keyHelp(bool plcLink = false);

std::string render(const SurfaceView& surface, const WorldView& world, const Style& style);

// The columns the view takes in a terminal of that width (side by side or one above the other).
int viewWidth(int columns);
// Rows of a text whose lines end with '\n'.
int rowCount(const std::string& text);
// The widest row in columns, escape sequences not counted.
int widestRow(const std::string& text);
// Every row cut to that many columns, so that none wraps; escape sequences are kept.
std::string fitRows(const std::string& text, int columns);

// A value as the world panel shows it: a string as it stands, anything else described.
String valueText(const Variant& v);
// "ready", "not ready", "fault" or "unknown status".
std::string stationStatusText(std::int32_t status);

// A Windows colour value as a word: black, green, yellow, dark red, grey, red or #RRGGBB.
std::string colourName(std::int32_t colour);

}  // namespace kw::view
