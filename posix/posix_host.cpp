/*
 * Provides the host's services on POSIX: regional settings from the locale, timers, child
 * processes and files. processMessages drives it: it reaps children whose Process handle is gone,
 * fires due timers, then runs the input handler unless a child is running. A timer handle and the
 * host share one TimerState, so destroying the handle only marks the state, and a later
 * fireDueTimers drops it. startProcess raises running_ and processGone lowers it; the start and
 * end callbacks run when the count leaves zero and returns to it.
 */
#include "posix/posix_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/posix_files.h"

namespace kw {

// The monotonic clock does not jump when the wall clock is set, so due times stay valid. 12 s and
// 345678901 ns give 12345.
std::int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// --- regional settings

bool pictureFromStrftime(const std::string& format, String& picture) {
  // Translates code by code: "%d.%m.%Y" becomes "dd.MM.yyyy". After a false return the picture may
  // hold a partial result, so callers must not use it.
  picture.clear();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      // Letters would read as picture codes.
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return false;
      picture += static_cast<char16_t>(c);
      continue;
    }
    if (++i >= format.size()) return false;
    char f = format[i];
    // Modifiers that change nothing a picture can show.
    if (f == 'E' || f == 'O' || f == '-' || f == '_' || f == '0') {
      if (++i >= format.size()) return false;
      f = format[i];
    }
    switch (f) {
      case 'd': picture += u"dd"; break;
      case 'e': picture += u"d"; break;
      case 'm': picture += u"MM"; break;
      case 'y': picture += u"yy"; break;
      case 'Y': picture += u"yyyy"; break;
      case 'H': picture += u"HH"; break;
      case 'I': picture += u"hh"; break;
      case 'M': picture += u"mm"; break;
      case 'S': picture += u"ss"; break;
      case 'p': picture += u"tt"; break;
      case 'T': picture += u"HH:mm:ss"; break;
      case 'R': picture += u"HH:mm"; break;
      case 'r': picture += u"hh:mm:ss tt"; break;
      case 'D': picture += u"MM/dd/yy"; break;
      case 'F': picture += u"yyyy-MM-dd"; break;
      case '%': return false;
      default: return false;
    }
  }
  return !picture.empty();
}

namespace {
// Skips picture codes and blanks: "dd.MM.yyyy" yields the full stop. The fallback serves pictures
// made only of codes and blanks.
char16_t firstSeparator(const String& picture, char16_t fallback) {
  for (char16_t c : picture)
    if (c != u'd' && c != u'M' && c != u'y' && c != u'H' && c != u'h' && c != u'm' && c != u's' && c != u't' &&
        c != u' ')
      return c;
  return fallback;
}
}  // namespace

// Date and time formats are adopted together or not at all: if either cannot be translated, the
// result is entirely German. setlocale acts on the whole process, so the previous locale is put
// back before returning.
RegionalSettings systemRegionalSettings() {
  RegionalSettings german = RegionalSettings::german();
  // The process's locale is "C" until it asks for the user's.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "")) return german;
  const char* name = std::setlocale(LC_TIME, nullptr);
  std::string timeLocale = name ? name : "C";
  RegionalSettings rs = german;
  // The rfind at position 0 is a prefix test, so "C.UTF-8" counts as the plain C locale too.
  bool usable = timeLocale != "C" && timeLocale != "POSIX" && timeLocale.rfind("C.", 0) != 0;
  if (usable) {
    String date, time;
    usable = pictureFromStrftime(nl_langinfo(D_FMT), date) && pictureFromStrftime(nl_langinfo(T_FMT), time);
    if (usable) {
      rs.shortDate = date;
      rs.timeFormat = time;
      rs.dateSeparator = firstSeparator(date, u'.');
      rs.timeSeparator = firstSeparator(time, u':');
      const char* radix = nl_langinfo(RADIXCHAR);
      // The setting holds one character, so a radix that is empty or longer than one byte keeps
      // the German separator.
      rs.decimalSeparator = radix && radix[0] && !radix[1] ? static_cast<char16_t>(radix[0]) : german.decimalSeparator;
    }
  }
  std::setlocale(LC_ALL, saved.c_str());
  return usable ? rs : german;
}

// --- timers

struct PosixHost::TimerState {
  std::int32_t interval;
  bool enabled = false;
  // Set while the handler runs, so that a nested fireDueTimers does not enter the same handler
  // again.
  bool firing = false;
  // In monotonicMs time; it has meaning only while enabled.
  std::int64_t due = 0;
  // Creation number, which decides between timers due in the same millisecond.
  std::uint64_t order = 0;
  std::function<void()> onTick;
};

class PosixHost::Timer : public ITimer {
 public:
  explicit Timer(std::shared_ptr<TimerState> s) : s_(std::move(s)) {}
  ~Timer() override {
    // The host's list still holds the state; the empty onTick is the mark by which fireDueTimers
    // removes it.
    s_->enabled = false;
    s_->onTick = nullptr;
  }
  void setEnabled(bool enabled) override {
    // Enabling a timer that already runs starts its interval afresh.
    if (enabled) s_->due = monotonicMs() + s_->interval;
    s_->enabled = enabled;
  }
  bool enabled() const override { return s_->enabled; }
  void setInterval(std::int32_t ms) override {
    s_->interval = ms;
    if (s_->enabled) s_->due = monotonicMs() + ms;
  }
  std::int32_t interval() const override { return s_->interval; }

 private:
  std::shared_ptr<TimerState> s_;
};

PosixHost::PosixHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional)
    : folder_(std::move(moduleFolder)), baseName_(std::move(moduleBaseName)), regional_(std::move(regional)),
      profile_(*this) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

PosixHost::~PosixHost() = default;

// The timer starts disabled; its first due time is set by setEnabled(true).
std::unique_ptr<ITimer> PosixHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  auto s = std::make_shared<TimerState>();
  s->interval = intervalMs;
  s->onTick = std::move(onTick);
  s->order = timerSeq_++;
  timers_.push_back(s);
  return std::make_unique<Timer>(s);
}

// Returns -1 when no timer is waiting and 0 when one is overdue. With timers due at 1000 and 1500
// and the clock at 700, the result is 300.
std::int64_t PosixHost::msUntilNextTimer() const {
  std::int64_t best = -1;
  std::int64_t now = monotonicMs();
  for (const auto& t : timers_) {
    if (!t->enabled || !t->onTick || t->firing) continue;
    std::int64_t wait = t->due > now ? t->due - now : 0;
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

// Handlers may create, stop or destroy timers, so the loop runs over its own list of shared states
// and not over timers_.
void PosixHost::fireDueTimers() {
  // Each timer fires at most once per call, so a handler that takes longer
  // than its interval cannot hold the loop.
  std::vector<std::shared_ptr<TimerState>> due;
  std::int64_t now = monotonicMs();
  for (const auto& t : timers_)
    if (t->enabled && t->onTick && !t->firing && t->due <= now) due.push_back(t);
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->due != b->due ? a->due < b->due : a->order < b->order;
  });
  for (const auto& t : due) {
    // Checked again because a handler earlier in this loop may have stopped or destroyed this
    // timer.
    if (!t->enabled || !t->onTick || t->firing) continue;
    // A periodic timer is due again one interval after this tick, unless the handler restarts it.
    t->due = monotonicMs() + std::max<std::int32_t>(t->interval, 1);
    t->firing = true;
    // A handler may destroy its own timer, which empties onTick; the copy keeps the running
    // function alive.
    auto tick = t->onTick;
    tick();
    t->firing = false;
  }
  // States are dropped only here, after the handlers; those still listed in an outer call's due
  // list stay alive through its references.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->onTick; }),
                timers_.end());
}

void PosixHost::processMessages() {
  for (std::size_t i = 0; i < orphans_.size();) {
    int status = 0;
    // WNOHANG keeps the loop from blocking: 0 means the child still runs. Any error but EINTR also
    // ends the tracking, since no later result could be had.
    pid_t r = waitpid(orphans_[i], &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++i;
      continue;
    }
    // The index stays, because the next entry moves into this place.
    orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
    processGone();
  }
  fireDueTimers();
  // A started editor reads the terminal; the program's own input waits.
  // Nested calls are bounded, since each handled key may process messages again.
  if (running_ > 0 || !input_ || inputDepth_ >= 4) return;
  ++inputDepth_;
  // A copy, so that the handler may replace input_ while it runs.
  auto handler = input_;
  handler();
  --inputDepth_;
}

void PosixHost::messageBox(const String& text) { boxes_.push_back(text); }

// Local time as a day count: makeDate gives the value to the second, and the milliseconds are
// added as a fraction of the 86400000 in a day.
double PosixHost::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t seconds = ts.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec) +
         static_cast<double>(ts.tv_nsec / 1000000) / 86400000.0;
}

// --- files

void PosixHost::redirect(const String& name, std::string path) {
  // There is one redirection at a time; a new call replaces the former.
  redirectFrom_ = posixPath(name);
  redirectTo_ = std::move(path);
}

std::string PosixHost::real(const String& name) const {
  std::string p = posixPath(name);
  // An empty prefix would match every path, so it stands for no redirection. With "/a" redirected
  // to "/b", "/a/x" becomes "/b/x".
  if (!redirectFrom_.empty() && p.compare(0, redirectFrom_.size(), redirectFrom_) == 0)
    return redirectTo_ + p.substr(redirectFrom_.size());
  return p;
}

void PosixHost::setStandIn(const String& path, std::string bytes) {
  // Stored without redirection, while the lookups compare it with the path that real() returns.
  standInPath_ = posixPath(path);
  standIn_ = std::move(bytes);
}

bool PosixHost::appendFile(const String& path, const std::string& bytes) { return posixAppend(real(path), bytes); }

std::int64_t PosixHost::fileLength(const String& path) {
  std::string p = real(path);
  std::int64_t n = posixLength(p);
  if (n < 0 && !standInPath_.empty() && p == standInPath_) return static_cast<std::int64_t>(standIn_.size());
  return n;
}

std::optional<std::string> PosixHost::readFile(const String& path) {
  std::string p = real(path);
  auto bytes = posixRead(p);
  if (!bytes && !standInPath_.empty() && p == standInPath_ && !posixExists(p)) return standIn_;
  return bytes;
}
std::optional<std::string> PosixHost::readFileFrom(const String& path, std::int64_t offset) {
  std::string p = real(path);
  auto bytes = posixReadFrom(p, offset);
  // An offset at or past the end gives an empty string, not a failure: of 10 bytes, offset 4
  // yields 6 and offset 10 none.
  if (!bytes && !standInPath_.empty() && p == standInPath_ && !posixExists(p) && offset >= 0)
    return offset < static_cast<std::int64_t>(standIn_.size()) ? standIn_.substr(static_cast<std::size_t>(offset))
                                                               : std::string();
  return bytes;
}
bool PosixHost::writeFile(const String& path, const std::string& bytes) { return posixWrite(real(path), bytes); }
bool PosixHost::replaceFile(const String& from, const String& to) {
  return posixReplace(real(from), real(to));
}
bool PosixHost::removeFile(const String& path) { return posixRemove(real(path)); }
bool PosixHost::fileExists(const String& path) {
  std::string p = real(path);
  return posixExists(p) || (!standInPath_.empty() && p == standInPath_);
}

String PosixHost::moduleFolder() { return u16(folder_); }

// --- processes

class PosixHost::Process : public IProcess {
 public:
  Process(PosixHost& host, pid_t pid) : host_(host), pid_(pid) {}
  ~Process() override {
    // Nobody waits any longer: the program keeps the terminal until it
    // ends, and the host reaps it then.
    if (pid_ > 0) host_.orphans_.push_back(pid_);
  }
  // Polls every 10 ms. The child is checked before the clock, so a time of 0 or less still makes
  // one check. After Ended or Failed, later calls return Failed.
  Wait wait(std::int32_t milliseconds) override {
    if (pid_ <= 0) return Wait::Failed;
    std::int64_t until = monotonicMs() + (milliseconds > 0 ? milliseconds : 0);
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) return ended(Wait::Ended);
      if (r < 0 && errno != EINTR) return ended(Wait::Failed);
      if (monotonicMs() >= until) return Wait::TimedOut;
      usleep(10000);
    }
  }

 private:
  Wait ended(Wait w) {
    // A reaped pid may be reused by the system; clearing it keeps the destructor from queueing it
    // as an orphan.
    pid_ = -1;
    host_.processGone();
    return w;
  }
  PosixHost& host_;
  pid_t pid_;
};

void PosixHost::processGone() {
  if (running_ > 0) --running_;
  if (running_ == 0 && processEnded_) processEnded_();
}

// Splits the program text at blanks and tabs without a shell, so quotes have no special meaning:
// "vi -R" with the argument "a.txt" runs vi, -R, a.txt. On failure it returns null and leaves the
// reason in startFailure_.
std::unique_ptr<IProcess> PosixHost::startProcess(const CommandLine& command) {
  std::vector<std::string> words;
  std::string program = utf8(command.program);
  std::size_t i = 0;
  while (i < program.size()) {
    while (i < program.size() && (program[i] == ' ' || program[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < program.size() && program[i] != ' ' && program[i] != '\t') ++i;
    if (i > start) words.push_back(program.substr(start, i - start));
  }
  startFailure_.clear();
  if (words.empty()) {
    startFailure_ = "no program named";
    return nullptr;
  }
  // A file name that begins with a dash would be taken for an option.
  for (const auto& a : command.arguments) {
    std::string word = posixPath(a);
    if (!word.empty() && word[0] == '-') word.insert(0, "./");
    words.push_back(std::move(word));
  }
  std::vector<char*> argv;
  // The pointers refer into words, which must not change from here until the exec.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    startFailure_ = std::strerror(errno);
    return nullptr;
  }
  // Called before the fork, so its work is finished when the child begins. Each failure below
  // calls processEnded_ to balance it.
  if (processStarted_ && running_ == 0) processStarted_();
  pid_t pid = fork();
  if (pid < 0) {
    startFailure_ = std::strerror(errno);
    close(report[0]);
    close(report[1]);
    if (processEnded_ && running_ == 0) processEnded_();
    return nullptr;
  }
  if (pid == 0) {
    close(report[0]);
    execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    // _exit skips the exit handlers and stream buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
  }
  // While the parent held its own write end, the read below would never see the end of the pipe.
  close(report[1]);
  int childErrno = 0;
  ssize_t n;
  do {
    n = read(report[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // Zero bytes mean the exec closed the pipe; otherwise the child's errno has arrived.
  if (n > 0) {
    startFailure_ = std::strerror(childErrno);
    int status = 0;
    // The failed child is reaped here, as no Process will exist for it.
    waitpid(pid, &status, 0);
    if (processEnded_ && running_ == 0) processEnded_();
    return nullptr;
  }
  ++running_;
  return std::make_unique<Process>(*this, pid);
}

String PosixHost::textEditor() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    if (v && *v) return u16(v);
  }
  return u"vi";
}

}  // namespace kw
