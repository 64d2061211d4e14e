#include "messages/log_writer.h"

#include <cmath>
#include <string>

#include "control/surface.h"
#include "outside/regional.h"
#include "outside/variant.h"

namespace kw {
namespace {

constexpr std::int32_t kRed = 255;

void appendDigits(String& out, int value, int width) {
  char16_t digits[12];
  int n = 0;
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 12);
  for (int i = n; i < width; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(digits[--n]);
}

// "dd:mm:yyyy; hh:mm:ss" with the regional time separator in place of ":".
void appendRegularStamp(String& out, double now, char16_t sep) {
  const DateParts p = splitDate(now);
  appendDigits(out, p.day, 2);
  out.push_back(sep);
  appendDigits(out, p.month, 2);
  out.push_back(sep);
  appendDigits(out, p.year, 4);
  out += u"; ";
  appendDigits(out, p.hour, 2);
  out.push_back(sep);
  appendDigits(out, p.minute, 2);
  out.push_back(sep);
  appendDigits(out, p.second, 2);
}

bool isErrorKind(const String& kind) { return kind.size() == 1 && (kind[0] == u'E' || kind[0] == u'e'); }

// A leading "hh:mm:ss " is dropped: the line carries its own time. A line
// break inside the text (from the kit, the PLC or a machine name) becomes a
// blank, so that one event stays one line and no text can forge a line.
void appendTextToWrite(String& out, const String& text) {
  std::size_t from = 0;
  if (text.size() >= 6 && text[2] == u':' && text[5] == u':') from = text.size() > 9 ? 9 : text.size();
  const std::size_t at = out.size();
  out.append(text, from);
  for (std::size_t i = at; i < out.size(); ++i)
    if (out[i] == u'\r' || out[i] == u'\n') out[i] = u' ';
}

constexpr double kOneStepMargin = 1024.0 * 1024.0;

// The byte (counted from 1) at which the cut starts looking for a line end:
// a tenth of the limit in, so a log over a lowered limit shrinks over several
// lines and keeps its older lines meanwhile. A file more than 1 MiB over its
// limit (an old log of megabytes) is cut in one step to about nine tenths of
// the limit: otherwise every line that follows would read and rewrite it.
std::int64_t cutPosition(std::int64_t length, std::int32_t logfileSize) {
  const double limit = static_cast<double>(logfileSize) * 1024;
  if (limit > 0 && static_cast<double>(length) > limit + kOneStepMargin)
    return length - static_cast<std::int64_t>(roundHalfEven(limit * 0.9));
  return static_cast<std::int64_t>(roundHalfEven(limit * 0.1));
}

// Where the kept part begins in tail, the log's bytes from just before the
// cut on: after the first line end at or after index start. A line end is a
// CR, with the LF right behind it, or an LF on its own (a log that another
// tool wrote with LF line ends); the LF of a CR LF is not one by itself, so a
// CR LF log is cut after a CR as it always was, and the byte before start
// tells whether an LF there ends a CR LF. With no line end from start on,
// nothing is kept.
std::size_t keptFrom(const std::string& tail, std::size_t start) {
  if (start >= tail.size()) return tail.size();
  for (std::size_t at = tail.find_first_of("\r\n", start); at != std::string::npos;
       at = tail.find_first_of("\r\n", at + 1)) {
    if (tail[at] == '\r') return at + 1 < tail.size() && tail[at + 1] == '\n' ? at + 2 : at + 1;
    if (at == 0 || tail[at - 1] != '\r') return at + 1;
  }
  return tail.size();
}

}  // namespace

void SchreibeLog(const String& text, const String& kind, std::int16_t level, SchnittstellenDaten& Daten) noexcept {
  if (isErrorKind(kind) && Daten.ObjCommandLogFile) {
    try {
      Daten.ObjCommandLogFile->setBackColor(kRed);
    } catch (...) {
      // The colour is only a hint to the operator.
    }
  }
  if (level > Daten.LogfileLevel || Daten.LogDatei.empty() || !Daten.env) return;
  IHostServices& host = Daten.env->host;
  try {
    const double now = host.now();
    const char16_t sep = host.regional().timeSeparator;
    String line;
    line.reserve(kind.size() + text.size() + 28);
    line += kind;
    line += u"; ";
    appendRegularStamp(line, now, sep);
    line += u"; ";
    appendTextToWrite(line, text);
    line += u"\r\n";
    // A copy that a killed reduction left behind goes with the next line;
    // only this log's own, never another control's.
    if (Daten.logCopyChecked != Daten.LogDatei) {
      const String tmp = Daten.LogDatei + u".tmp";
      if (host.fileExists(tmp)) host.removeFile(tmp);
      Daten.logCopyChecked = Daten.LogDatei;
    }
    host.appendFile(Daten.LogDatei, host.toCodePage(line));
  } catch (...) {
    // A line that cannot be written is lost; the caller goes on.
  }
  // Whether or not the line got in: a log over its limit is reduced.
  try {
    const std::int64_t limit = static_cast<std::int64_t>(Daten.LogfileSize) * 1024;
    if (host.fileLength(Daten.LogDatei) > limit) KuerzeLogDatei(Daten, Daten.LogDatei);
  } catch (...) {
  }
}

void KuerzeLogDatei(SchnittstellenDaten& Daten, const String& logDatei) noexcept {
  if (!Daten.env || logDatei.empty()) return;
  IHostServices& host = Daten.env->host;
  const String tmp = logDatei + u".tmp";
  bool tmpTouched = false;
  try {
    const std::int64_t length = host.fileLength(logDatei);
    if (length < 0) return;
    // Only the part from the cut on is read, with the byte before it: memory
    // and time go with the limit, not with the file's length.
    const std::int64_t p = cutPosition(length, Daten.LogfileSize);
    const std::int64_t start = p > 1 ? p - 1 : 0;
    const std::int64_t readFrom = start > 0 ? start - 1 : 0;
    std::optional<std::string> tail = host.readFileFrom(logDatei, readFrom);
    if (!tail) return;
    const std::size_t from = keptFrom(*tail, static_cast<std::size_t>(start - readFrom));

    const double now = host.now();
    const RegionalSettings rs = host.regional();
    const std::string marker = host.toCodePage(u"T; " + formatShortDate(now, rs) + u"; " + formatTime(now, rs) +
                                               u"; File size reduced\r\n");
    // The reduced content is built in the bytes read, without a second copy.
    std::string& reduced = *tail;
    const bool openEnd = from < reduced.size() && reduced.back() != '\n';
    reduced.replace(0, from, marker);
    // The last line gets a line end; one that ends in an LF of its own
    // keeps it as it is.
    if (openEnd) reduced += "\r\n";

    // The log is replaced in one step, so that a failure at any point leaves
    // it whole instead of deleting it before its replacement exists.
    tmpTouched = true;
    if (host.writeFile(tmp, reduced) && host.replaceFile(tmp, logDatei)) return;
  } catch (...) {
    // The log stays as it was.
  }
  if (tmpTouched) {
    try {
      host.removeFile(tmp);
    } catch (...) {
    }
  }
}

}  // namespace kw
