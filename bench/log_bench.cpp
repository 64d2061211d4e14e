// The log writer beside the file work it cannot avoid, each measured in
// interleaved pairs: one line against a bare open-append, write, close and
// size query of the same bytes; one reduction of a 100 kB log against
// reading it and writing the bytes the reduction keeps, durably (beside the
// log, flushed to disk, renamed over it).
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

// Empties a file every kLinesBeforeTruncate lines, so that both files stay
// of the same, small size.
struct Truncating {
  std::string path;
  int lines = 0;
  void prepare(int batch) {
    lines += batch;
    if (lines < kLinesBeforeTruncate) return;
    ::truncate(path.c_str(), 0);
    lines = 0;
  }
};

constexpr int kLineBatch = 100;

// One line of the writer against open(O_APPEND), write, close and stat of
// the same bytes, in pairs of batches of 100 lines.
void BM_SchreibeLog(benchmark::State& state) {
  BenchWorld w("log_line");
  w.daten.LogfileLevel = 2;
  w.daten.LogfileSize = 32000;  // no reduction in the run
  BenchWorld f("log_line_floor");
  Truncating workFile{w.host.realPath(w.daten.LogDatei)}, floorFile{f.host.realPath(f.daten.LogDatei)};
  // The line written must be the one the floor writes.
  SchreibeLog(kText, u"K", 1, w.daten);
  std::string first;
  if (auto bytes = posixRead(workFile.path)) first = *bytes;
  if (first != kLine) return state.SkipWithError(("the writer wrote " + first + " instead of the floor's line").c_str());

  const char* floorPath = floorFile.path.c_str();
  Half work{[&] { workFile.prepare(kLineBatch); }, [&] { SchreibeLog(kText, u"K", 1, w.daten); }};
  Half floor{[&] { floorFile.prepare(kLineBatch); },
             [&] {
               int fd = ::open(floorPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
               ssize_t written = ::write(fd, kLine.data(), kLine.size());
               ::close(fd);
               struct stat st {};
               ::stat(floorPath, &st);
               benchmark::DoNotOptimize(written + st.st_size);
             }};
  runPairs(state, "BM_SchreibeLog", kLineBatch, work, floor);
}
BENCHMARK(BM_SchreibeLog)->Iterations(400)->UseManualTime();

InterleavedRegistrar logLine("one SchreibeLog line", "BM_SchreibeLog", "open, append, close, stat", 1.3);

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

// One reduction of a 100 kB log against reading the log and writing the
// bytes that the reduction keeps the way a crash cannot lose the log:
// beside it, flushed to disk, renamed over it. The log is restored untimed
// before each of them.
void BM_KuerzeLogDatei(benchmark::State& state) {
  BenchWorld w("reduce");
  w.daten.LogfileSize = 100;
  BenchWorld f("reduce_floor");
  const std::string path = w.host.realPath(w.daten.LogDatei);
  const std::string floorPath = f.host.realPath(f.daten.LogDatei);
  const std::string floorTmp = floorPath + ".tmp";
  const std::string log = fullLog();

  // What the reduction leaves is what the floor writes.
  posixWrite(path, log);
  KuerzeLogDatei(w.daten, w.daten.LogDatei);
  const std::string reduced = posixRead(path).value_or(std::string());
  if (reduced.empty() || reduced.size() >= log.size()) return state.SkipWithError("the log was not reduced");

  Half work{[&] { posixWrite(path, log); }, [&] { KuerzeLogDatei(w.daten, w.daten.LogDatei); }};
  Half floor{[&] { posixWrite(floorPath, log); },
             [&] {
               auto bytes = posixRead(floorPath);
               benchmark::DoNotOptimize(bytes);
               posixWrite(floorTmp, reduced);
               posixReplace(floorTmp, floorPath);
             }};
  runPairs(state, "BM_KuerzeLogDatei", 1, work, floor);
  if (posixRead(path) != reduced || posixRead(floorPath) != reduced)
    state.SkipWithError("the reduction and its floor left different files");
  state.counters["bytes"] = static_cast<double>(log.size());
  state.counters["kept"] = static_cast<double>(reduced.size());
}
BENCHMARK(BM_KuerzeLogDatei)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

InterleavedRegistrar reduction("one reduction of a 100 kB log", "BM_KuerzeLogDatei",
                               "read, write the kept bytes, fsync, rename", 2.0);

}  // namespace
}  // namespace kw::bench
