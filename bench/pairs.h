#pragma once
// A measurement beside its floor: the work that the control does and the
// bare cost that it cannot avoid, measured in the same run. The program
// prints their ratio against the goal after all benchmarks have run.
// Work and floor run in one benchmark, in turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kw::bench {

// The median of the values (the mean of the middle two for an even count).
double median(std::vector<double> values);

// A measurement whose work and floor run in turn inside one benchmark: each
// iteration is a pair, one batch of floor units and one of work units, the
// order alternating from pair to pair, so that load from other programs on a
// shared machine falls on both halves alike. Its ratio is the median of the
// pairs' ratios: a disturbance that hits one half of a pair moves that pair's
// ratio up or down, and the median ignores such pairs as long as they are
// fewer than half; the minimum would pick the pair whose floor was hit
// hardest and come out the better the more pairs are run.
struct Interleaved {
  std::string title;
  std::string work;   // the benchmark's name; the floor runs inside it
  std::string floor;  // what the floor is, for the table
  double goal;        // the ratio work / floor may be at most this; 0: no goal, a figure only
  std::vector<double> workNs, floorNs;  // per unit, one of each per pair, all repetitions
};

std::vector<Interleaved>& interleaved();

struct InterleavedRegistrar {
  InterleavedRegistrar(std::string title, std::string work, std::string floor, double goal) {
    interleaved().push_back({std::move(title), std::move(work), std::move(floor), goal, {}, {}});
  }
};

Interleaved* findInterleaved(const std::string& work);

// The two halves of an interleaved measurement. prepare runs untimed before
// every batch of its half (a file restored or emptied); unit is one unit of
// the work or of the floor.
struct Half {
  std::function<void()> prepare;
  std::function<void()> unit;
};

// Runs the benchmark's iterations as pairs of batches of `batch` units each,
// records every pair and reports the pairs' time as the benchmark's own.
inline void runPairs(benchmark::State& state, const std::string& work, int batch, const Half& workHalf,
                     const Half& floorHalf) {
  Interleaved* m = findInterleaved(work);
  if (!m) return state.SkipWithError(("no interleaved measurement is registered for " + work).c_str());
  auto timed = [batch](const Half& h) {
    if (h.prepare) h.prepare();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) h.unit();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / batch;
  };
  std::vector<double> ratios;
  bool floorFirst = true;
  for (auto _ : state) {
    double w = 0, f = 0;
    if (floorFirst) {
      f = timed(floorHalf);
      w = timed(workHalf);
    } else {
      w = timed(workHalf);
      f = timed(floorHalf);
    }
    floorFirst = !floorFirst;
    m->workNs.push_back(w);
    m->floorNs.push_back(f);
    ratios.push_back(w / f);
    state.SetIterationTime((w + f) * batch / 1e9);
  }
  state.counters["ratio"] = median(ratios);
}

// A figure that is not a time (memory), printed with the table.
struct Figure {
  std::string title;
  std::string value;
  bool holds;
  std::string goal = "equal";
};
std::vector<Figure>& figures();
// Sets a figure, replacing one of the same title (a benchmark may run more than once).
void setFigure(Figure figure);

// Bytes handed out by operator new and not yet returned.
long long heapInUse();

}  // namespace kw::bench
