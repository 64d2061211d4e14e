#pragma once
// A measurement beside its floor: the work that the control does and the
// bare cost that it cannot avoid, measured in the same run. The program
// prints their ratio against the goal after all benchmarks have run.
#include <string>
#include <vector>

namespace kw::bench {

struct Pair {
  std::string title;
  std::string work;   // benchmark name
  std::string floor;  // benchmark name
  double goal;        // the ratio work / floor may be at most this
};

std::vector<Pair>& pairs();

struct PairRegistrar {
  PairRegistrar(std::string title, std::string work, std::string floor, double goal) {
    pairs().push_back({std::move(title), std::move(work), std::move(floor), goal});
  }
};

// A figure that is not a time (memory), printed with the table.
struct Figure {
  std::string title;
  std::string value;
  bool holds;
};
std::vector<Figure>& figures();
// Sets a figure, replacing one of the same title (a benchmark may run more than once).
void setFigure(Figure figure);

// Bytes handed out by operator new and not yet returned.
long long heapInUse();

}  // namespace kw::bench
