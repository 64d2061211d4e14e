#include "messages/log_writer.h"

#include <cmath>
#include <string>

#include "control/surface.h"
#include "outside/regional.h"
#include "outside/variant.h"

namespace kw {
namespace {

constexpr std::int32_t kRed = 255;

String twoDigits(int value) {
  String s = decimal(value);
  if (s.size() < 2) s.insert(s.begin(), u'0');
  return s;
}

String fourDigits(int value) {
  String s = decimal(value);
  while (s.size() < 4) s.insert(s.begin(), u'0');
  return s;
}

// "dd:mm:yyyy; hh:mm:ss" with the regional time separator in place of ":".
String regularStamp(double now, char16_t sep) {
  DateParts p = splitDate(now);
  String s;
  s += twoDigits(p.day) + sep + twoDigits(p.month) + sep + fourDigits(p.year);
  s += u"; ";
  s += twoDigits(p.hour) + sep + twoDigits(p.minute) + sep + twoDigits(p.second);
  return s;
}

// A leading "hh:mm:ss " is dropped: the line carries its own time.
String textToWrite(const String& text) {
  if (text.size() >= 6 && text[2] == u':' && text[5] == u':') return text.size() > 9 ? text.substr(9) : String();
  return text;
}

// Where the kept part begins: after the first CR at or after byte p (counted
// from 1) and the LF right behind it; npos when no CR follows.
std::size_t keptFrom(const std::string& log, std::int64_t p) {
  const std::size_t start = p > 1 ? static_cast<std::size_t>(p - 1) : 0;
  if (start >= log.size()) return std::string::npos;
  const std::size_t cr = log.find('\r', start);
  if (cr == std::string::npos) return cr;
  std::size_t from = cr + 1;
  if (from < log.size() && log[from] == '\n') ++from;
  return from;
}

bool endsWithCrLf(const std::string& s, std::size_t from) {
  return s.size() >= from + 2 && s[s.size() - 2] == '\r' && s[s.size() - 1] == '\n';
}

}  // namespace

void SchreibeLog(const String& text, const String& kind, std::int16_t level, SchnittstellenDaten& Daten) noexcept {
  try {
    if (upperAscii(kind) == u"E" && Daten.ObjCommandLogFile) {
      try {
        Daten.ObjCommandLogFile->setBackColor(kRed);
      } catch (...) {
        // The colour is only a hint to the operator.
      }
    }
    if (level > Daten.LogfileLevel) return;
    if (Daten.LogDatei.empty() || !Daten.env) return;

    IHostServices& host = Daten.env->host;
    const String line = kind + u"; " + regularStamp(host.now(), host.regional().timeSeparator) + u"; " +
                        textToWrite(text) + u"\r\n";
    if (!host.appendFile(Daten.LogDatei, host.toCodePage(line))) return;

    const std::int64_t limit = static_cast<std::int64_t>(Daten.LogfileSize) * 1024;
    if (host.fileLength(Daten.LogDatei) > limit) KuerzeLogDatei(Daten, Daten.LogDatei);
  } catch (...) {
    // A line that cannot be written is lost; the caller goes on.
  }
}

void KuerzeLogDatei(SchnittstellenDaten& Daten, const String& logDatei) noexcept {
  if (!Daten.env || logDatei.empty()) return;
  IHostServices& host = Daten.env->host;
  const String tmp = logDatei + u".tmp";
  bool tmpTouched = false;
  try {
    const std::optional<std::string> log = host.readFile(logDatei);
    if (!log) return;

    const auto cut = static_cast<std::int64_t>(roundHalfEven(static_cast<double>(Daten.LogfileSize) * 1024 * 0.1));
    const std::size_t from = keptFrom(*log, cut);

    const double now = host.now();
    const RegionalSettings rs = host.regional();
    std::string reduced = host.toCodePage(u"T; " + formatShortDate(now, rs) + u"; " + formatTime(now, rs) +
                                          u"; File size reduced\r\n");
    if (from != std::string::npos && from < log->size()) {
      reduced.reserve(reduced.size() + (log->size() - from) + 2);
      reduced.append(*log, from, std::string::npos);
      if (!endsWithCrLf(*log, from)) reduced += "\r\n";
    }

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
