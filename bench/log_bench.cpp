// The log writer beside the file work it cannot avoid, each measured in
// interleaved pairs: one line against a bare open-append, write, close and
// size query of the same bytes; one reduction of a 100 kB log against
// reading the bytes that the reduction keeps and writing them beside the
// log and renaming them over it, without and with the flush to disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/bench_world.h"
#include "bench/pairs.h"
#include "messages/log_writer.h"
#include "system/system.h"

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
  if (auto bytes = os::read(workFile.path)) first = *bytes;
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

// One reduction of a 100 kB log against reading the bytes that the
// reduction keeps and writing them the way the reduction does: beside the
// log, renamed over it. Durably (flushed to a disk) the flush is nearly all
// of both halves, a figure only. For the goal both halves leave the flush
// out and work in memory, where a rename over a file makes the file system
// write nothing back either (ext4 does, about 1 ms): what is left above the
// floor is the reduction's own work. The log is restored untimed before each.
void reductionPairs(benchmark::State& state, const std::string& name, bool sync) {
  BenchWorld w("reduce", !sync);
  w.daten.LogfileSize = 100;
  w.host.syncWrites = sync;
  BenchWorld f("reduce_floor", !sync);
  const std::string path = w.host.realPath(w.daten.LogDatei);
  const std::string floorPath = f.host.realPath(f.daten.LogDatei);
  const std::string floorTmp = floorPath + ".tmp";
  const std::string log = fullLog();

  // What the reduction leaves is what the floor writes.
  os::write(path, log);
  KuerzeLogDatei(w.daten, w.daten.LogDatei);
  const std::string reduced = os::read(path).value_or(std::string());
  if (reduced.empty() || reduced.size() >= log.size()) return state.SkipWithError("the log was not reduced");
  // Where the kept lines begin in the log: the floor reads from there on.
  const std::size_t marker = reduced.find("\r\n") + 2;
  const std::size_t keptAt = log.find(reduced.substr(marker, 200));
  if (keptAt == std::string::npos) return state.SkipWithError("the kept lines are not in the log");

  Half work{[&] { os::write(path, log); }, [&] { KuerzeLogDatei(w.daten, w.daten.LogDatei); }};
  Half floor{[&] { os::write(floorPath, log); },
             [&] {
               auto bytes = os::readFrom(floorPath, keptAt);
               benchmark::DoNotOptimize(bytes);
               if (sync)
                 os::write(floorTmp, reduced);
               else
                 BenchHost::writeUnsynced(floorTmp, reduced);
               os::replace(floorTmp, floorPath);
             }};
  runPairs(state, name, 1, work, floor);
  if (os::read(path) != reduced || os::read(floorPath) != reduced)
    state.SkipWithError("the reduction and its floor left different files");
  state.counters["bytes"] = static_cast<double>(log.size());
  state.counters["kept"] = static_cast<double>(reduced.size());
}

void BM_KuerzeLogDatei(benchmark::State& state) { reductionPairs(state, "BM_KuerzeLogDatei", false); }
BENCHMARK(BM_KuerzeLogDatei)->Iterations(1500)->UseManualTime()->Unit(benchmark::kMicrosecond);
InterleavedRegistrar reduction("one reduction of a 100 kB log, in memory, no flush in either half",
                               "BM_KuerzeLogDatei", "read the kept bytes, write them, rename", 1.5);

void BM_KuerzeLogDateiDurable(benchmark::State& state) { reductionPairs(state, "BM_KuerzeLogDateiDurable", true); }
BENCHMARK(BM_KuerzeLogDateiDurable)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
InterleavedRegistrar durableReduction("the same reduction flushed to disk, as the control does it",
                                      "BM_KuerzeLogDateiDurable", "read the kept bytes, write them, fsync, rename", 0);

// A log of 300 MB, written line by line, over its limit by one more line:
// the peak resident size of a process that writes that line and so reduces
// the log, with the default limit and with the largest one. Each runs in a
// child of its own, whose peak the parent reads; the child's start is part
// of it (the benchmark program itself, about 4 MB).
constexpr std::uint64_t kHugeLog = 300ull << 20;
constexpr long kResidentGoalKb = 32 * 1024;

// The peak resident size in kB of a child that runs work; -1 when it failed.
long childPeakKb(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_ReduceHugeLog(benchmark::State& state) {
  const std::int32_t limit = static_cast<std::int32_t>(state.range(0));
  long peakKb = 0, ownKb = 0;
  double seconds = 0;
  bool reduced = false;
  for (auto _ : state) {
    state.PauseTiming();
    BenchWorld w("huge");
    w.daten.LogfileSize = limit;
    w.daten.LogfileLevel = 0;
    const std::string path = w.host.realPath(w.daten.LogDatei);
    {
      std::ofstream out(path, std::ios::binary);
      const std::string line = "K; 02:03:2024; 14:03:22; DataVSXtoPLC read 'B' Data M1_OCR_1 a line of the old log\r\n";
      std::string block;
      while (block.size() < (1u << 20)) block += line;
      for (std::uint64_t n = 0; n < kHugeLog; n += block.size()) out << block;
    }
    state.ResumeTiming();
    // The peak of a child that does nothing: what the program brings along.
    const long baseKb = childPeakKb([] {});
    const auto start = std::chrono::steady_clock::now();
    const long workKb = childPeakKb([&] { SchreibeLog(u"over", u"T", 0, w.daten); });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (baseKb < 0 || workKb < 0) return state.SkipWithError("a child did not end normally");
    peakKb = workKb;
    ownKb = workKb - baseKb;
    const std::int64_t after = os::length(path);
    reduced = after > 0 && after <= static_cast<std::int64_t>(limit) * 1024;
  }
  if (!reduced) return state.SkipWithError("the log was not reduced below its limit");
  state.counters["peak_kB"] = static_cast<double>(peakKb);
  state.counters["own_kB"] = static_cast<double>(ownKb);
  char value[160];
  std::snprintf(value, sizeof value, "%.1f MB above the program's %.1f MB, in %.3f s", ownKb / 1024.0,
                (peakKb - ownKb) / 1024.0, seconds);
  setFigure({"one line that reduces a 300 MB log, LogfileSize " + std::to_string(limit), value,
             ownKb <= kResidentGoalKb, "<= 32 MB"});
}
BENCHMARK(BM_ReduceHugeLog)->Arg(100)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw::bench
