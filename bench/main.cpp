// The benchmark program: Google Benchmark's runner, then the table of the
// interleaved measurements' ratios against their floors. Exit code 1 when a
// goal is missed, each missed one named on standard error.
// Operator new is counted here, for the heap figures.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/pairs.h"

namespace {
// Replaces the global allocation operators so that one shared counter follows the live heap, and
// keeps the two result lists that the benchmarks fill and main prints. Registrars add interleaved
// measurements during static initialisation, the benchmark run then fills in their pairs and sets
// the figures, and only afterwards does main reduce them to medians and judge the goals.
std::atomic<long long> g_live{0};

void* allocate(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // The usable size can exceed n, but release can read the same number back from the pointer, so
  // the counter balances without a stored size.
  g_live += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
  std::size_t align = static_cast<std::size_t>(a);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: 100 bytes at
  // alignment 64 become 128.
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  g_live += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void release(void* p) noexcept {
  if (!p) return;
  // The size must be read before free, while the block is still valid.
  g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// Memory from aligned_alloc goes back through plain free, so the aligned forms share release.
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace kw::bench {

std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}
void setFigure(Figure figure) {
  // A replaced figure keeps its place in the table.
  for (auto& f : figures())
    if (f.title == figure.title) return void(f = std::move(figure));
  figures().push_back(std::move(figure));
}
long long heapInUse() { return g_live.load(); }

// The function-local static is built on first call, so registrars in other source files can add to
// it whatever the order of static initialisation.
std::vector<Interleaved>& interleaved() {
  static std::vector<Interleaved> all;
  return all;
}
Interleaved* findInterleaved(const std::string& work) {
  for (auto& m : interleaved())
    if (m.work == work) return &m;
  return nullptr;
}

// Sorts its own copy, so the caller's values stay in pair order: {4, 1, 3, 2} gives (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n| measurement | benchmark | time | floor | time | ratio | above the floor | goal | holds |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  std::vector<std::string> missed;
  std::vector<std::string> spreads;
  for (const auto& m : kw::bench::interleaved()) {
    // A measurement without pairs, such as one filtered out on the command line, gets no row and
    // cannot miss its goal.
    if (m.workNs.empty()) continue;
    std::vector<double> ratios, above;
    // Index i is the same pair in both lists. The median of these ratios can differ from the ratio
    // of the medians: work 10, 30, 20 over floor 5, 20, 20 gives 1.5, not 20 / 20 = 1.
    for (std::size_t i = 0; i < m.workNs.size(); ++i) {
      ratios.push_back(m.workNs[i] / m.floorNs[i]);
      above.push_back(m.workNs[i] - m.floorNs[i]);
    }
    // The quartiles and the range below index into the sorted ratios; with 400 pairs the quartiles
    // are elements 100 and 300.
    std::sort(ratios.begin(), ratios.end());
    const double ratio = kw::bench::median(ratios);
    const bool hasGoal = m.goal > 0;
    const bool holds = !hasGoal || ratio <= m.goal;
    char goal[32] = "(figure)";
    if (hasGoal) std::snprintf(goal, sizeof goal, "<= %.2f", m.goal);
    if (!holds) {
      char what[64];
      std::snprintf(what, sizeof what, ": %s, ratio %.2f, goal ", m.work.c_str(), ratio);
      missed.push_back(m.title + what + goal);
    }
    std::printf("| %s | %s | %.2f us | %s | %.2f us | %.2f | %.2f us | %s | %s |\n", m.title.c_str(), m.work.c_str(),
                kw::bench::median(m.workNs) / 1000, m.floor.c_str(), kw::bench::median(m.floorNs) / 1000, ratio,
                kw::bench::median(above) / 1000, goal, hasGoal ? (holds ? "yes" : "no") : "");
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu pairs, ratio of the pairs: quartiles %.2f / %.2f / %.2f, range %.2f to %.2f",
                  m.work.c_str(), ratios.size(), ratios[ratios.size() / 4], ratio, ratios[ratios.size() * 3 / 4],
                  ratios.front(), ratios.back());
    spreads.push_back(line);
  }
  for (const auto& fig : kw::bench::figures()) {
    if (!fig.holds) missed.push_back(fig.title + ": " + fig.value + ", goal " + fig.goal);
    std::printf("| %s | | %s | | | | | %s | %s |\n", fig.title.c_str(), fig.value.c_str(), fig.goal.c_str(),
                fig.holds ? "yes" : "no");
  }
  if (!spreads.empty()) std::printf("\n");
  for (const auto& line : spreads) std::printf("%s\n", line.c_str());
  std::printf("\nall goals %s\n", missed.empty() ? "hold" : "do NOT all hold");
  // Flushed first so that the table precedes the missed goals when both streams share one
  // destination.
  std::fflush(stdout);
  for (const auto& goal : missed) std::fprintf(stderr, "goal missed: %s\n", goal.c_str());
  return missed.empty() ? 0 : 1;
}
