#pragma once
// `kw_ocr run --record FILE`: the session written as a scenario while it
// runs. Real time becomes virtual time: each tick of the control's timer
// is a `tick`, and where the wall clock's second differs from the one the
// replay would reach, a `clock` line puts the replay's clock right, so that
// the times in the control's texts come out the same.
#include <cstdint>
#include <fstream>
#include <string>

namespace kw::live {

class SessionRecord {
 public:
  // Creates or empties the file; false and the reason when it cannot.
  bool open(const std::string& path, std::string& reason);
  bool isOpen() const { return file_.is_open(); }

  // A line as it stands (set-up, comments); the pending ticks go first.
  void write(const std::string& line);
  // The clock of the replay from now on (before the control is created).
  void startClock(double oleDate);
  // The control's timer is about to tick at that time.
  void tick(double oleDate);
  // A command that happens now, between ticks.
  void event(double oleDate, const std::string& command);
  // Writes the pending ticks and closes the file; false when a write failed.
  bool close();

 private:
  void flushTicks();
  void clockAt(std::int64_t second);
  std::ofstream file_;
  std::int64_t second_ = 0;  // the replay's clock, in whole seconds
  std::int64_t pendingTicks_ = 0;
};

}  // namespace kw::live
