// The log reduction on arbitrary file content, with any one file operation
// failing: the log never goes missing, holds either its old content or the
// reduced one, and the reduced one is the marker line followed by exactly the
// bytes after the cut.
#include <cmath>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/memory_world.h"
#include "messages/log_writer.h"
#include "outside/regional.h"

namespace {

// What the reduction keeps of a log: the cut looks from byte P (counted from
// 1) for the first line end, a CR (with the LF behind it) or an LF that does
// not follow a CR, and keeps what comes after it; without a line end, it
// keeps nothing. P is a tenth of the limit in, or, when the log is more
// than 1 MiB over its limit, nine tenths of the limit before its end.
constexpr long long kOneStepMargin = 1LL << 20;

std::string keptPart(const std::string& log, std::int32_t logfileSize) {
  const long long limit = logfileSize * 1024LL;
  const long long length = static_cast<long long>(log.size());
  const long long p =
      length > limit + kOneStepMargin ? length - std::llround(limit * 0.9) : std::llround(limit * 0.1);
  for (long long i = p - 1; i < length; ++i) {
    const char c = log[static_cast<std::size_t>(i)];
    const bool crLfTail = c == '\n' && i > 0 && log[static_cast<std::size_t>(i - 1)] == '\r';
    if (c == '\r' || (c == '\n' && !crLfTail)) {
      long long from = i + 1;
      if (c == '\r' && from < length && log[static_cast<std::size_t>(from)] == '\n') ++from;
      return log.substr(static_cast<std::size_t>(from));
    }
  }
  return std::string();
}

}  // namespace

KW_FUZZ_TARGET(logreduce) {
  kw::fuzz::Input in(data, size);
  kw::fuzz::World w;
  auto& d = w.daten;
  // Limits of 1 to 4 kB. The one-step cut starts 1 MiB over the limit, out
  // of reach of short inputs: with the high bit of the first byte set, the
  // input comes behind filler lines that bring the log to within a few bytes
  // of that bound, on either side of it.
  const std::uint8_t first = in.byte();
  d.LogfileSize = 1 + first % 4;
  d.LogfileLevel = 0;
  d.LogDatei = u"C:\\kw\\OCR-M1_1.log";
  const kw::String tmp = d.LogDatei + u".tmp";
  const std::uint8_t second = in.byte();
  const int failAt = second % 12;
  std::string before = in.rest();
  if (first & 0x80) {
    const long long bound = d.LogfileSize * 1024LL + kOneStepMargin;
    const long long target = bound + second / 12 - 10;
    const long long fill = target - static_cast<long long>(before.size());
    if (fill > 0) {
      const std::string line = "F.............\r\n";
      std::string filler;
      filler.reserve(static_cast<std::size_t>(fill) + before.size());
      while (static_cast<long long>(filler.size()) < fill) filler += line;
      filler.resize(static_cast<std::size_t>(fill));
      before = filler + before;
    }
  }
  w.host.files[d.LogDatei] = before;

  w.host.failAt = failAt;
  kw::KuerzeLogDatei(d, d.LogDatei);
  const bool failed = failAt > 0 && w.host.operations >= failAt;

  const std::string rest = keptPart(before, d.LogfileSize);
  const kw::RegionalSettings rs = kw::RegionalSettings::german();
  const std::string marker = w.host.toCodePage(u"T; " + kw::formatShortDate(w.host.now(), rs) + u"; " +
                                               kw::formatTime(w.host.now(), rs) + u"; File size reduced\r\n");
  // A last line without an LF of its own gets a CR LF.
  std::string reduced = marker + rest;
  if (!rest.empty() && rest.back() != '\n') reduced += "\r\n";

  auto log = w.host.files.find(d.LogDatei);
  KW_FUZZ_CHECK(log != w.host.files.end());
  const std::string& after = log->second;
  if (failed) {
    KW_FUZZ_CHECK(after == before || after == reduced);
  } else {
    KW_FUZZ_CHECK(after == reduced);
    KW_FUZZ_CHECK(w.host.files.count(tmp) == 0);
  }
  KW_FUZZ_CHECK(w.reports() == 0);
  return 0;
}
