/*
 * Judges the control by what one step left behind. Two checks replay the journal, using the PLC
 * names to pick out the events that matter; the others look at the record's numbers and the bytes
 * of the log. Nothing is kept from one call to the next, so the journal must cover a single step,
 * in call order. A check returns at the first breach it meets.
 */
#include "tests/soak/invariants.h"

#include "transfer/plc_names.h"

namespace kw::soak {

PlcNames::PlcNames(const String& MB, std::int16_t NR)
    : sendFlag(plcSendFlagName(MB, NR)),
      readRequest(plcReadRequestName(MB, NR)),
      state(plcVariableName(MB, u"_ocr_zustand", NR)) {
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) texts[static_cast<std::size_t>((b - 1) * 3 + l - 1)] = plcTextName(MB, NR, b, l);
}

int PlcNames::textIndex(const String& name) const {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == name) return static_cast<int>(i);
  return -1;
}

std::array<String, 6> cutTemplate(const Variant& templ) {
  std::array<String, 6> lines;
  for (int e = 0; e <= 1; ++e) {
    String rest = templ.element(e).toString();
    int l = 0;
    // Only the first two line breaks divide a block, and l outlives the loop as the place of the
    // remainder: four lines a, b, c, d give a, b and "c\r\nd", while a block of one line leaves
    // the other two empty.
    for (std::size_t crlf; l < 2 && (crlf = rest.find(u"\r\n")) != String::npos; ++l) {
      lines[static_cast<std::size_t>(e * 3 + l)] = trimSpaces(StringView(rest).substr(0, crlf));
      rest = rest.substr(crlf + 2);
    }
    lines[static_cast<std::size_t>(e * 3 + l)] = trimSpaces(rest);
  }
  return lines;
}

std::string checkRecord(const SchnittstellenDaten& d) {
  if (d.Schritt != 10 && d.Schritt != 20 && d.Schritt != 30 && d.Schritt != 40)
    return "Schritt is " + std::to_string(d.Schritt);
  if (d.Zustand < 0 || d.Zustand > 5) return "Zustand is " + std::to_string(d.Zustand);
  return {};
}

namespace {

// Only a 16-bit integer 0 counts as a clear; writing a Boolean false does not trigger the checks
// for a cleared flag.
bool isClear(const Variant& v) { return v.type() == Variant::Type::I2 && v.rawI2() == 0; }

std::string describe(const std::array<String, 6>& t) {
  std::string s;
  for (const auto& x : t) s += Variant::str(x).describe() + " ";
  return s;
}

}  // namespace

std::string checkTransfers(const std::vector<Event>& journal, const PlcNames& names, const RegionalSettings& rs) {
  // Texts read since the last read of the send flag; set: read successfully.
  std::array<String, 6> read;
  std::array<bool, 6> haveRead{};
  bool templateWritten = false;  // a put after the last read of the send flag
  // Lines written since the last successful template read, and that template's lines.
  std::array<bool, 6> lineWritten{};
  std::array<String, 6> expected;
  bool templateRead = false;

  for (std::size_t i = 0; i < journal.size(); ++i) {
    const Event& ev = journal[i];
    const std::string at = " (call " + std::to_string(i + 1) + " of the pass)";
    // Even a failed read of the flag opens a new round, so texts or a template from before it
    // cannot justify a later clear.
    if (ev.op == Op::ReadValue && ev.name == names.sendFlag) {
      haveRead.fill(false);
      templateWritten = false;
    } else if (ev.op == Op::ReadValue && ev.ok && names.textIndex(ev.name) >= 0) {
      auto k = static_cast<std::size_t>(names.textIndex(ev.name));
      read[k] = ev.value.toString(rs);
      haveRead[k] = true;
    } else if (ev.op == Op::PutValue) {
      // A failed put is judged too, since the journal keeps the value it tried to write.
      for (std::size_t k = 0; k < 6; ++k)
        if (!haveRead[k]) return "a template went to the server without text " + std::to_string(k + 1) + " read" + at;
      const String b1 = read[0] + u"\r\n" + read[1] + u"\r\n" + read[2];
      const String b2 = read[3] + u"\r\n" + read[4] + u"\r\n" + read[5];
      if (!ev.value.isArray() || ev.value.element(0).toString() != b1 || ev.value.element(1).toString() != b2)
        return "the template written " + ev.value.describe() + " is not the texts read: " + describe(read) + at;
      templateWritten = templateWritten || ev.ok;
    } else if (ev.op == Op::WriteValue && ev.name == names.sendFlag && ev.ok && isClear(ev.value)) {
      if (!templateWritten) return "the send flag was cleared without a template written in the same call" + at;
      // One written template covers one clear; the next clear needs another successful put.
      templateWritten = false;
    } else if (ev.op == Op::GetValue) {
      // A failed or unusable read also discards the template before it. The bound test below
      // ensures that both blocks exist before they are cut.
      templateRead = false;
      if (ev.ok && ev.value.isArray() && ev.value.upperBound() >= 1) {
        try {
          expected = cutTemplate(ev.value);
          templateRead = true;
        } catch (...) {
          // Blocks that are no text give no lines.
        }
      }
      lineWritten.fill(false);
    } else if (ev.op == Op::WriteValue && names.textIndex(ev.name) >= 0) {
      auto k = static_cast<std::size_t>(names.textIndex(ev.name));
      // The last write of a line decides: a later failed or differing write takes the mark away
      // again.
      lineWritten[k] = ev.ok && templateRead && ev.value.type() == Variant::Type::String &&
                       ev.value.rawString() == expected[k];
    } else if (ev.op == Op::WriteValue && ev.name == names.readRequest && ev.ok && isClear(ev.value)) {
      if (!templateRead) return "the read request was cleared without a successful template read" + at;
      for (std::size_t k = 0; k < 6; ++k)
        if (!lineWritten[k])
          return "the read request was cleared but line " + std::to_string(k + 1) + " of " + describe(expected) +
                 "was not written" + at;
      templateRead = false;
    }
  }
  return {};
}

std::string checkStateVariable(const std::vector<Event>& journal, const PlcNames& names, const Variant& plcValue,
                               std::int16_t zustandNeu) {
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    if (it->name != names.state || (it->op != Op::WriteValue && it->op != Op::ReadValue)) continue;
    // After a read or a failed write the PLC may rightly hold something else, so there is nothing
    // to compare.
    if (it->op != Op::WriteValue || !it->ok) return {};
    bool same = false;
    try {
      same = plcValue.toI2() == zustandNeu;
    } catch (...) {
    }
    if (!same) return "the PLC's state is " + plcValue.describe() + " after a successful write, the control's " +
                      std::to_string(zustandNeu);
    return {};
  }
  return {};
}

namespace {

bool digits(const std::string& s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "dd:mm:yyyy; hh:mm:ss; " with the regional time separator.
bool regularStamp(const std::string& s, std::size_t at, char sep) {
  // The order of the tests matters: each digits call proves that the text reaches the position
  // tested next, so a short line ends the chain before an index passes the end.
  return digits(s, at, 2) && s[at + 2] == sep && digits(s, at + 3, 2) && s[at + 5] == sep && digits(s, at + 6, 4) &&
         s.compare(at + 10, 2, "; ") == 0 && digits(s, at + 12, 2) && s[at + 14] == sep && digits(s, at + 15, 2) &&
         s[at + 17] == sep && digits(s, at + 18, 2) && s.compare(at + 20, 2, "; ") == 0;
}

}  // namespace

std::string checkLogLines(const std::string& bytes, const RegionalSettings& rs) {
  if (!bytes.empty() && (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0))
    return "the log does not end with a line break";
  const char sep = static_cast<char>(rs.timeSeparator);
  std::size_t pos = 0;
  int number = 0;
  while (pos < bytes.size()) {
    ++number;
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) break;
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 2;
    const std::string where = "log line " + std::to_string(number) + " \"" + line + "\": ";
    if (line.find_first_of("\r\n") != std::string::npos) return where + "holds a lone line break character";
    if (line.size() < 3 || line.compare(1, 2, "; ") != 0 || std::string("TSKE").find(line[0]) == std::string::npos)
      return where + "no kind letter";
    // The stamp takes 22 characters after the 3 of the kind letter and "; ", hence 25; the message
    // itself may be empty.
    if (line.size() >= 25 && regularStamp(line, 3, sep)) continue;
    // The reduction's marker: date and time in the system's default form.
    const std::string tail = "; File size reduced";
    // The line must be longer than the tail, or the unsigned subtraction would wrap. The date and
    // time in front are not checked.
    if (line[0] == 'T' && line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      continue;
    return where + "not in the line format";
  }
  return {};
}

std::size_t lastLineLength(const std::string& bytes) {
  if (bytes.size() < 2) return bytes.size();
  // The search starts before the final line break, so it finds the one that ends the previous
  // line: "ab\r\ncd\r\n" has 8 bytes, the break is found at 2, and 8-2-2 = 4.
  auto prev = bytes.rfind("\r\n", bytes.size() - 3);
  return prev == std::string::npos ? bytes.size() : bytes.size() - prev - 2;
}

}  // namespace kw::soak
