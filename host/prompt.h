#pragma once
// The prompt line of the live view: a line editor for the keys, and the
// short edits it accepts, turned into the scenario command each stands for
// and checked by the scenario parser, so that a value is written as in a
// scenario file and a recorded session replays the same edit.
#include <array>
#include <optional>
#include <string>

#include "host/keys.h"
#include "host/scenario_parser.h"

namespace kw::live {

class LineEditor {
 public:
  enum class Outcome { Editing, Submitted, Cancelled };
  // Enter submits, Esc or Ctrl-C cancels; arrows, Home, End, Backspace and Delete edit.
  Outcome key(const keys::Key& k);
  const std::string& text() const { return text_; }
  // The cursor's position in columns from the start of the text.
  std::size_t cursorColumn() const;
  void clear() {
    text_.clear();
    cursor_ = 0;
  }

 private:
  std::string text_;
  std::size_t cursor_ = 0;  // a byte offset at the start of a character
};

// The line with the cursor shown inverse where it stands.
std::string shownWithCursor(const LineEditor& e);

// The variables that the short forms name.
struct EditNames {
  std::array<String, 6> texts;  // block 1 lines 1-3, block 2 lines 1-3
  String sendFlag, readRequest, templateName;
};

struct Edit {
  std::string command;  // the scenario command, as the record writes it
  scenario::Command parsed;
};

// One edit, or the reason it is refused (set in `error`).
//   text B.L VALUE     a PLC text (B 1 or 2, L 1 to 3)
//   template VALUE     the server's template
//   send VALUE, read VALUE   the PLC's send flag and read request
//   fail OP [N], heal OP, station status N, language N, notify "NAME",
//   plc set NAME VALUE, server set NAME VALUE   as in a scenario file
std::optional<Edit> parseEdit(const std::string& line, const EditNames& names, std::string& error);

// The forms above, one a line, for the help screen.
const char* editForms();

}  // namespace kw::live
