// The log reduction on arbitrary file content, with any one file operation
// failing: the log never goes missing, holds either its old content or the
// reduced one, and the reduced one is the marker line followed by exactly the
// lines after the cut.
#include <cmath>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/memory_world.h"
#include "messages/log_writer.h"
#include "outside/regional.h"

namespace {

// Every CR is followed by LF and every LF follows a CR: the lines are plain.
bool plainLines(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) return false;
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

KW_FUZZ_TARGET(logreduce) {
  kw::fuzz::Input in(data, size);
  kw::fuzz::World w;
  auto& d = w.daten;
  d.LogfileSize = 1 + in.byte() % 4;
  d.LogfileLevel = 0;
  d.LogDatei = u"C:\\kw\\OCR-M1_1.log";
  const kw::String tmp = d.LogDatei + u".tmp";
  const int failAt = in.byte() % 12;
  const std::string before = in.rest();
  w.host.files[d.LogDatei] = before;

  w.host.failAt = failAt;
  kw::KuerzeLogDatei(d, d.LogDatei);
  const bool failed = failAt > 0 && w.host.operations >= failAt;

  // The cut: P - 1 bytes skipped, then up to the first CR at or after byte P and an LF right after it.
  const auto cut = static_cast<std::size_t>(std::llround(d.LogfileSize * 102.4));
  std::string rest;
  auto cr = before.size() >= cut ? before.find('\r', cut - 1) : std::string::npos;
  if (cr != std::string::npos) {
    std::size_t from = cr + 1;
    if (from < before.size() && before[from] == '\n') ++from;
    rest = before.substr(from);
  }
  const kw::RegionalSettings rs = kw::RegionalSettings::german();
  const std::string marker = w.host.toCodePage(u"T; " + kw::formatShortDate(w.host.now(), rs) + u"; " +
                                               kw::formatTime(w.host.now(), rs) + u"; File size reduced\r\n");
  const bool determinate = plainLines(rest);
  std::string reduced = marker + rest;
  if (!rest.empty() && rest.back() != '\n') reduced += "\r\n";

  auto log = w.host.files.find(d.LogDatei);
  KW_FUZZ_CHECK(log != w.host.files.end());
  const std::string& after = log->second;
  if (failed) {
    KW_FUZZ_CHECK(after == before || !determinate || after == reduced);
  } else {
    KW_FUZZ_CHECK(after.compare(0, marker.size(), marker) == 0);
    if (determinate) KW_FUZZ_CHECK(after == reduced);
    KW_FUZZ_CHECK(w.host.files.count(tmp) == 0);
  }
  KW_FUZZ_CHECK(w.reports() == 0);
  return 0;
}
