#pragma once
// The log and trace pane of the live view: the newest lines of the
// control's log file, the newest calls of the control on the simulated
// world, as `--trace` prints them, and the newest error reports. Both are kept bounded: the log is read
// from its end only, the calls in a ring of lines.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kw::live {

// The newest lines of a file, read again only when its size or time changed.
class LogTail {
 public:
  // At most this much of the file's end is read.
  static constexpr std::int64_t kTailBytes = 16 * 1024;
  void follow(const std::string& path);
  // The newest `count` lines, oldest first.
  std::vector<std::string> newest(std::size_t count);

 private:
  std::string path_;
  std::int64_t size_ = -1;
  std::int64_t mtime_ = 0;
  std::vector<std::string> lines_;
};

class TraceRing {
 public:
  static constexpr std::size_t kLines = 200;
  void add(const std::string& line);
  std::vector<std::string> newest(std::size_t count) const;
  std::uint64_t added() const { return added_; }

 private:
  std::deque<std::string> lines_;
  std::uint64_t added_ = 0;
};

// One part of the pane under its title row: what it shows, its lines oldest
// first, and what the title says when there are none.
struct PaneSection {
  std::string what;
  std::vector<std::string> lines;
  std::string none = "none yet";
};

// The pane's rows: each section under its title, the rows shared out evenly,
// each line cut to width columns; height rows in all. `back` scrolls every
// section that many lines away from the newest (no further than its oldest).
std::vector<std::string> paneRows(const std::vector<PaneSection>& sections, int width, int height, std::size_t back = 0);

}  // namespace kw::live
