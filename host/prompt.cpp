/*
 * Edits one typed line and turns it into a scenario command for the live view. LineEditor keeps
 * UTF-8 text with a byte cursor that steps over whole characters, and shownWithCursor draws that
 * state. parseEdit rewrites the short forms into full scenario commands, runs them through the
 * scenario parser and lets only the listed kinds of action pass.
 */
#include "host/prompt.h"

#include <variant>

namespace kw::live {

namespace {

// True for the bytes 0x80 to 0xBF, which follow the first byte of a UTF-8 character: in "é", C3
// A9, only A9 counts.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The first word and the rest after its blanks.
std::string firstWord(const std::string& s, std::string& rest) {
  std::size_t end = s.find_first_of(" \t");
  std::string word = s.substr(0, end);
  rest = end == std::string::npos ? std::string() : trimmed(s.substr(end));
  return word;
}

// A list of what is permitted: an action not named here is refused by parseEdit even when it
// parses as a scenario command.
bool allowed(const scenario::Action& a) {
  return std::holds_alternative<scenario::cmd::PlcSet>(a) || std::holds_alternative<scenario::cmd::ServerSet>(a) ||
         std::holds_alternative<scenario::cmd::StationStatus>(a) || std::holds_alternative<scenario::cmd::Fail>(a) ||
         std::holds_alternative<scenario::cmd::Heal>(a) || std::holds_alternative<scenario::cmd::Language>(a) ||
         std::holds_alternative<scenario::cmd::Notify>(a);
}

}  // namespace

// cursor_ is a byte offset that must stay on a character boundary from 0 to the text's size; each
// branch below keeps it there. Cancelling and submitting leave the text as it is for the caller.
LineEditor::Outcome LineEditor::key(const keys::Key& k) {
  using keys::Kind;
  if (k.kind == Kind::Escape || (k.kind == Kind::Control && k.code == 3)) return Outcome::Cancelled;
  if (k.kind == Kind::Control && (k.code == 13 || k.code == 10)) return Outcome::Submitted;
  auto back = [&] {
    std::size_t at = cursor_;
    // The step back happens inside the test, so the loop ends on a first byte or at 0: in "aé" the
    // cursor goes from 3 over 2 to 1.
    while (at > 0 && continuation(text_[--at])) {
    }
    return at;
  };
  auto forward = [&] {
    std::size_t at = cursor_;
    if (at < text_.size()) ++at;
    while (at < text_.size() && continuation(text_[at])) ++at;
    return at;
  };
  if (k.kind == Kind::Char) {
    text_.insert(cursor_, k.text);
    cursor_ += k.text.size();
  } else if (k.kind == Kind::Control && (k.code == 127 || k.code == 8)) {
    // At the start of the line back() returns 0, so nothing is erased.
    std::size_t at = back();
    text_.erase(at, cursor_ - at);
    cursor_ = at;
  } else if (k.kind == Kind::Control && k.code == 21) {  // Ctrl-U: the whole line
    clear();
  } else if (k.kind == Kind::Sequence) {
    if (k.text == keys::kLeft) cursor_ = back();
    else if (k.text == keys::kRight) cursor_ = forward();
    else if (keys::isHome(k.text)) cursor_ = 0;
    else if (keys::isEnd(k.text)) cursor_ = text_.size();
    else if (k.text == keys::kDelete) text_.erase(cursor_, forward() - cursor_);
  }
  return Outcome::Editing;
}

// Counts characters, not terminal cells: a double-width character adds one. shownWithCursor counts
// in the same way.
std::size_t LineEditor::cursorColumn() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < cursor_; ++i)
    if (!continuation(text_[i])) ++n;
  return n;
}

std::string shownWithCursor(const LineEditor& e) {
  const std::string& t = e.text();
  std::size_t at = 0;
  for (std::size_t column = 0; at < t.size() && column < e.cursorColumn(); ++column)
    for (++at; at < t.size() && continuation(t[at]);) ++at;
  std::size_t end = at;
  if (end < t.size())
    for (++end; end < t.size() && continuation(t[end]);) ++end;
  // At the end of the text a blank stands in for the character, so the reversed cell stays
  // visible.
  std::string under = at < t.size() ? t.substr(at, end - at) : " ";
  return t.substr(0, at) + "\x1b[7m" + under + "\x1b[0m" + t.substr(end);
}

std::optional<Edit> parseEdit(const std::string& input, const EditNames& names, std::string& error) {
  std::string line = trimmed(input);
  std::string rest;
  std::string word = firstWord(line, rest);
  std::string command;
  auto needValue = [&](const std::string& what) {
    if (rest.empty()) error = what + ": a value is missing (as in a scenario: \"text\", i2:1, true, array ...)";
    return !rest.empty();
  };
  if (word.empty()) {
    error = "nothing typed";
    return std::nullopt;
  } else if (word == "text") {
    std::string value;
    std::string which = firstWord(rest, value);
    if (which.size() != 3 || (which[0] != '1' && which[0] != '2') || which[1] != '.' || which[2] < '1' ||
        which[2] > '3') {
      error = "text: name the line as B.L, block 1 or 2 and line 1 to 3: text 1.2 \"Charge 0815\"";
      return std::nullopt;
    }
    // From here rest is the value alone, without the B.L word; needValue and the hint about quotes
    // both read it.
    rest = value;
    if (!needValue("text " + which)) return std::nullopt;
    // The texts are stored block by block, three lines each: 1.2 is index 1 and 2.1 is index 3.
    std::size_t i = static_cast<std::size_t>((which[0] - '1') * 3 + (which[2] - '1'));
    command = "plc set " + scenario::quote(names.texts[i]) + " " + rest;
  } else if (word == "template") {
    if (!needValue(word)) return std::nullopt;
    command = "server set " + scenario::quote(names.templateName) + " " + rest;
  } else if (word == "send" || word == "read") {
    if (!needValue(word)) return std::nullopt;
    command = "plc set " + scenario::quote(word == "send" ? names.sendFlag : names.readRequest) + " " + rest;
  } else {
    // Anything else goes to the scenario parser as typed, and the check after it decides whether
    // it is an edit.
    command = line;
  }
  scenario::ParseResult parsed = scenario::parseScenario(command);
  if (!parsed.ok()) {
    error = parsed.error->reason;
    // The usual slip: a text typed without its quotes.
    if (command != line && rest.find('"') == std::string::npos && error.rfind("not a value", 0) == 0)
      error += " (a text is written in quotes: " + scenario::quote(u16(rest)) + ")";
    return std::nullopt;
  }
  // Exactly one command must come out, so a line that parses to none is refused as well.
  if (parsed.commands.size() != 1 || !allowed(parsed.commands.front().action)) {
    error = "'" + word + "' is not an edit of the live view (? shows the edits)";
    return std::nullopt;
  }
  // The text returned is the rewritten command, not the short form that was typed.
  return Edit{command, parsed.commands.front()};
}

// This help repeats by hand what parseEdit and allowed() accept, so a new form or action must be
// added here too.
const char* editForms() {
  return "text B.L VALUE       a PLC text: block B (1, 2), line L (1-3)   text 1.2 \"Charge 0815\"\n"
         "template VALUE       the server's template   template array \"a\\r\\nb\\r\\nc\" \"x\"\n"
         "send VALUE           the PLC's send flag     send true, send i2:1\n"
         "read VALUE           the PLC's read request  read true\n"
         "fail OP [N], heal OP an outside operation fails (N times) or works again   fail ReadValue\n"
         "station status N, language N, notify \"NAME\", plc set NAME VALUE, server set NAME VALUE\n"
         "VALUE as in a scenario: \"text\" (escapes \\r \\n \\t \\\" \\\\), true, false, i2:N, i4:N, r8:X, empty,\n"
         "array V0 V1 ...; OP: create-server create-station create-dataaccess Start Connect AddVariable\n"
         "RemoveVariable ErrorStatus ValueWithTimeout-get ValueWithTimeout-put ReadValue WriteValue GetText\n"
         "CurrentLanguage ErrMessage\n";
}

}  // namespace kw::live
