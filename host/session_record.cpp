#include "host/session_record.h"

#include <cmath>
#include <cstdio>

#include "outside/regional.h"
#include "system/system.h"

namespace kw::live {

namespace {

// As every other text file the Windows tool writes.
#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// The second that the control's texts show for the time: the nearest one, as the date's parts round it.
std::int64_t wholeSeconds(double oleDate) { return std::llround(oleDate * 86400.0); }

std::string clockLine(std::int64_t second) {
  DateParts p = splitDate(static_cast<double>(second) / 86400.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "clock \"%02d.%02d.%04d\" \"%02d:%02d:%02d\"", p.day, p.month, p.year, p.hour,
                p.minute, p.second);
  return buf;
}

}  // namespace

bool SessionRecord::open(const std::string& path, std::string& reason) {
  os::clearError();
  file_.open(os::fsPath(path), std::ios::binary | std::ios::trunc);
  if (!file_) {
    const std::string why = os::lastError();
    reason = path + ": " + (why.empty() ? std::string("cannot be written") : why);
    return false;
  }
  return true;
}

void SessionRecord::flushTicks() {
  if (pendingTicks_ == 0) return;
  file_ << (pendingTicks_ == 1 ? std::string("tick") : "tick " + std::to_string(pendingTicks_)) << kLineEnd;
  pendingTicks_ = 0;
}

void SessionRecord::clockAt(std::int64_t second) {
  flushTicks();
  file_ << clockLine(second) << kLineEnd;
  second_ = second;
}

void SessionRecord::write(const std::string& line) {
  if (!isOpen()) return;
  flushTicks();
  file_ << line << kLineEnd;
  file_.flush();
}

void SessionRecord::startClock(double oleDate) {
  if (isOpen()) clockAt(wholeSeconds(oleDate));
}

void SessionRecord::tick(double oleDate) {
  if (!isOpen()) return;
  // A replayed tick moves the clock one second on, and setting the clock
  // starts the timer's interval anew: so the clock goes one second before.
  std::int64_t at = wholeSeconds(oleDate);
  if (at != second_ + 1) clockAt(at - 1);
  ++pendingTicks_;
  ++second_;
}

void SessionRecord::event(double oleDate, const std::string& command) {
  if (!isOpen()) return;
  std::int64_t at = wholeSeconds(oleDate);
  if (at != second_) clockAt(at);
  write(command);
}

bool SessionRecord::close() {
  if (!isOpen()) return true;
  flushTicks();
  file_.flush();
  bool ok = static_cast<bool>(file_);
  file_.close();
  return ok;
}

}  // namespace kw::live
