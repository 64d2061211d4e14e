// The log writer beside the file work it cannot avoid: one line against a
// bare open-append, write, size query and close of the same bytes; one
// reduction of a 100 kB log against reading 100 kB and rewriting it once,
// durably (written beside the log, flushed to disk, renamed over it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_world.h"
#include "bench/pairs.h"
#include "messages/log_writer.h"
#include "posix/posix_files.h"

namespace kw::bench {
namespace {

namespace fs = std::filesystem;

const String kText = u"14:03:22 DataVSXtoPLC read 'B' Data M1_OCR_1\\OcrCodeTemplate 1";
// What the writer puts into the file for that text at the world's clock.
const std::string kLine = "K; 02:03:2024; 14:03:22; DataVSXtoPLC read 'B' Data M1_OCR_1\\OcrCodeTemplate 1\r\n";
constexpr int kLinesBeforeTruncate = 20000;

void BM_SchreibeLog(benchmark::State& state) {
  BenchWorld w("log_line");
  w.daten.LogfileLevel = 2;
  w.daten.LogfileSize = 32000;  // no reduction in the run
  const std::string path = w.host.realPath(w.daten.LogDatei);
  // The line written must be the one the floor writes.
  SchreibeLog(kText, u"K", 1, w.daten);
  std::string first;
  if (auto bytes = posixRead(path)) first = *bytes;
  if (first != kLine) state.SkipWithError(("the writer wrote " + first + " instead of the floor's line").c_str());
  int n = 0;
  for (auto _ : state) {
    SchreibeLog(kText, u"K", 1, w.daten);
    if (++n == kLinesBeforeTruncate) {
      state.PauseTiming();
      ::truncate(path.c_str(), 0);
      n = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SchreibeLog);

void BM_SchreibeLogFloor(benchmark::State& state) {
  BenchWorld w("log_line_floor");
  const std::string path = w.host.realPath(w.daten.LogDatei);
  int n = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ssize_t written = ::write(fd, kLine.data(), kLine.size());
    ::close(fd);
    struct stat st {};
    ::stat(path.c_str(), &st);
    benchmark::DoNotOptimize(written + st.st_size);
    if (++n == kLinesBeforeTruncate) {
      state.PauseTiming();
      ::truncate(path.c_str(), 0);
      n = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SchreibeLogFloor);

PairRegistrar logLine("one SchreibeLog line", "BM_SchreibeLog", "BM_SchreibeLogFloor", 1.3);

// A log of LogfileSize 100 that one more line carried over its limit.
std::string fullLog() {
  std::string log;
  for (int i = 0; log.size() <= 102400; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "K; 02:03:2024; 14:%02d:%02d; DataVSXtoPLC read 'B' Data M1_OCR_1 line %06d\r\n",
                  (i / 60) % 60, i % 60, i);
    log += line;
  }
  return log;
}

void BM_KuerzeLogDatei(benchmark::State& state) {
  BenchWorld w("reduce");
  w.daten.LogfileSize = 100;
  const std::string path = w.host.realPath(w.daten.LogDatei);
  const std::string log = fullLog();
  for (auto _ : state) {
    state.PauseTiming();
    posixWrite(path, log);
    state.ResumeTiming();
    KuerzeLogDatei(w.daten, w.daten.LogDatei);
  }
  const auto reduced = posixLength(path);
  if (reduced <= 0 || reduced >= static_cast<std::int64_t>(log.size()))
    state.SkipWithError("the log was not reduced");
  state.counters["bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_KuerzeLogDatei)->Unit(benchmark::kMicrosecond);

void BM_KuerzeLogDateiFloor(benchmark::State& state) {
  BenchWorld w("reduce_floor");
  const std::string path = w.host.realPath(w.daten.LogDatei);
  const std::string tmp = path + ".tmp";
  const std::string log = fullLog();
  for (auto _ : state) {
    state.PauseTiming();
    posixWrite(path, log);
    state.ResumeTiming();
    auto bytes = posixRead(path);
    posixWrite(tmp, *bytes);
    posixReplace(tmp, path);
  }
}
BENCHMARK(BM_KuerzeLogDateiFloor)->Unit(benchmark::kMicrosecond);

PairRegistrar reduction("one reduction of a 100 kB log", "BM_KuerzeLogDatei", "BM_KuerzeLogDateiFloor", 2.0);

}  // namespace
}  // namespace kw::bench
