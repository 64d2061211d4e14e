// The benchmark program: Google Benchmark's runner with a reporter that also
// keeps every result, then the table of ratios against their floors.
// Operator new is counted here, for the heap figures.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "bench/pairs.h"

namespace {
std::atomic<long long> g_live{0};

void* allocate(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
  std::size_t align = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  g_live += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void release(void* p) noexcept {
  if (!p) return;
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
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace kw::bench {

std::vector<Pair>& pairs() {
  static std::vector<Pair> all;
  return all;
}
std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}
void setFigure(Figure figure) {
  for (auto& f : figures())
    if (f.title == figure.title) return void(f = std::move(figure));
  figures().push_back(std::move(figure));
}
long long heapInUse() { return g_live.load(); }

std::vector<Interleaved>& interleaved() {
  static std::vector<Interleaved> all;
  return all;
}
Interleaved* findInterleaved(const std::string& work) {
  for (auto& m : interleaved())
    if (m.work == work) return &m;
  return nullptr;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// Keeps the time per iteration of every run; the median of repetitions
// wins over a single run when there are repetitions.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.function_name;
      const double ns = r.GetAdjustedRealTime() * toNs(r.time_unit);
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") median_[name] = ns;
      } else {
        single_[name] = ns;
      }
    }
  }
  bool find(const std::string& name, double& ns) const {
    if (auto it = median_.find(name); it != median_.end()) return ns = it->second, true;
    if (auto it = single_.find(name); it != single_.end()) return ns = it->second, true;
    return false;
  }

 private:
  static double toNs(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  std::map<std::string, double> median_, single_;
};

}  // namespace
}  // namespace kw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kw::bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n| measurement | benchmark | time | floor | time | ratio | goal | holds |\n"
              "|---|---|---|---|---|---|---|---|\n");
  bool all = true;
  for (const auto& p : kw::bench::pairs()) {
    double w = 0, f = 0;
    if (!reporter.find(p.work, w) || !reporter.find(p.floor, f) || f <= 0) continue;
    const double ratio = w / f;
    const bool holds = ratio <= p.goal;
    all = all && holds;
    std::printf("| %s | %s | %.2f us | %s | %.2f us | %.2f | <= %.1f | %s |\n", p.title.c_str(), p.work.c_str(),
                w / 1000, p.floor.c_str(), f / 1000, ratio, p.goal, holds ? "yes" : "no");
  }
  std::vector<std::string> spreads;
  for (const auto& m : kw::bench::interleaved()) {
    if (m.workNs.empty()) continue;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < m.workNs.size(); ++i) ratios.push_back(m.workNs[i] / m.floorNs[i]);
    std::sort(ratios.begin(), ratios.end());
    const double ratio = kw::bench::median(ratios);
    const bool holds = ratio <= m.goal;
    all = all && holds;
    std::printf("| %s | %s | %.2f us | %s | %.2f us | %.2f | <= %.1f | %s |\n", m.title.c_str(), m.work.c_str(),
                kw::bench::median(m.workNs) / 1000, m.floor.c_str(), kw::bench::median(m.floorNs) / 1000, ratio,
                m.goal, holds ? "yes" : "no");
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu pairs, ratio of the pairs: quartiles %.2f / %.2f / %.2f, range %.2f to %.2f",
                  m.work.c_str(), ratios.size(), ratios[ratios.size() / 4], ratio, ratios[ratios.size() * 3 / 4],
                  ratios.front(), ratios.back());
    spreads.push_back(line);
  }
  for (const auto& fig : kw::bench::figures()) {
    all = all && fig.holds;
    std::printf("| %s | | %s | | | | equal | %s |\n", fig.title.c_str(), fig.value.c_str(), fig.holds ? "yes" : "no");
  }
  if (!spreads.empty()) std::printf("\n");
  for (const auto& line : spreads) std::printf("%s\n", line.c_str());
  std::printf("\nall goals %s\n", all ? "hold" : "do NOT all hold");
  return 0;
}
