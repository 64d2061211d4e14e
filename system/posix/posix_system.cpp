/*
 * Supplies regional formats, clocks, file times, folder checks and child processes from POSIX
 * calls. The regional part switches the process to the user's locale, translates its strftime
 * formats into date and time pictures, and switches back; German settings stand in where that
 * fails. Programs are started by fork and exec, with a pipe that tells the parent whether the exec
 * worked, and the resulting object is then polled for the child's end. Waiting builds on the
 * monotonic clock and the sleep function, so setting the system clock does not disturb it.
 */
#include "system/posix/posix_system.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "system/system.h"

namespace kw {

// --- regional settings

bool pictureFromStrftime(const std::string& format, String& picture) {
  // Translates code by code, so "%d.%m.%Y" becomes "dd.MM.yyyy". Any code without a counterpart
  // makes the whole format fail, and the picture may then hold a partial result, so callers must
  // use it only after true.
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
// The first character that is neither a picture letter nor a blank: "/" for "MM/dd/yyyy", the
// fallback for "ddMMyy".
char16_t firstSeparator(const String& picture, char16_t fallback) {
  for (char16_t c : picture)
    if (c != u'd' && c != u'M' && c != u'y' && c != u'H' && c != u'h' && c != u'm' && c != u's' && c != u't' &&
        c != u' ')
      return c;
  return fallback;
}
}  // namespace

// The locale belongs to the whole process, so no other thread may depend on it while this runs.
// The result is either the user's formats with German values for the rest, or the German settings
// unchanged.
RegionalSettings systemRegionalSettings() {
  RegionalSettings german = RegionalSettings::german();
  // The process's locale is "C" until it asks for the user's.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the string it returned.
  std::string saved = previous ? previous : "C";
  // A failed call leaves the locale as it was, so there is nothing to restore here.
  if (!std::setlocale(LC_ALL, "")) return german;
  const char* name = std::setlocale(LC_TIME, nullptr);
  std::string timeLocale = name ? name : "C";
  RegionalSettings rs = german;
  // The "C" locales, "C.UTF-8" among them, say nothing about the user's region.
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
      // Only a separator of a single byte fits this conversion; an empty or multi-byte one leaves
      // the German separator.
      rs.decimalSeparator = radix && radix[0] && !radix[1] ? static_cast<char16_t>(radix[0]) : german.decimalSeparator;
    }
  }
  // Must come after the last nl_langinfo call, whose answers follow the current locale. Without
  // it, C library number conversions would go on using the user's decimal separator.
  std::setlocale(LC_ALL, saved.c_str());
  return usable ? rs : german;
}

namespace os {

// Modification time in nanoseconds since 1970, or 0 when the file cannot be examined.
std::int64_t changeTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// An empty result means that entries can be created in the folder, which takes both write and
// search permission.
std::string folderProblem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

std::string makeTempFolder(const std::string& prefix) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  std::string pattern = (ec ? std::string("/tmp") : base.string()) + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so after success the pattern itself is the new folder's
  // name. An empty string means failure.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Successful calls do not reset errno, so it has to be cleared before the work whose error
// lastError is to report.
void clearError() { errno = 0; }
std::string lastError() { return errno ? std::strerror(errno) : std::string(); }
std::string errorText(int errnoValue) { return std::strerror(errnoValue); }

// Counts from an arbitrary point, so only differences between two readings mean anything.
std::int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Local time in days, with milliseconds added as a fraction of the 86400000 in a day: 500 ms add
// 0.5 / 86400. The tm fields count years from 1900 and months from 0, hence the corrections.
double localNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t seconds = ts.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec) +
         static_cast<double>(ts.tv_nsec / 1000000) / 86400000.0;
}

void sleepMs(std::int64_t ms) {
  if (ms <= 0) return;
  timespec ts{static_cast<std::time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  // nanosleep writes the time still left back into ts, so a signal does not shorten the whole
  // sleep.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

RegionalSettings regional() { return systemRegionalSettings(); }

// $VISUAL, else $EDITOR, else vi.
String textEditor() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    if (v && *v) return u16(v);
  }
  return u"vi";
}

namespace {

class PosixProgram : public Program {
 public:
  explicit PosixProgram(pid_t pid) : pid_(pid) {}
  State state() override {
    if (pid_ <= 0) return done_;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return State::Running;
    // waitpid reports a child's end only once, and its process number may then be reused. The
    // result is therefore kept and the number dropped. Ended says nothing of the exit code; Failed
    // means that waitpid itself failed.
    done_ = r == pid_ ? State::Ended : State::Failed;
    pid_ = -1;
    return done_;
  }
  // Polls at least once, even for zero or negative times, then sleeps at most 10 ms between polls:
  // 25 ms are slept as about 10, 10 and 5.
  State wait(std::int32_t milliseconds) override {
    const std::int64_t until = monotonicMs() + std::max<std::int32_t>(milliseconds, 0);
    for (;;) {
      State now = state();
      std::int64_t left = until - monotonicMs();
      if (now != State::Running || left <= 0) return now;
      sleepMs(std::min<std::int64_t>(left, 10));
    }
  }

 private:
  pid_t pid_;
  State done_ = State::Ended;
};

}  // namespace

// The program text may carry options: "vi -R" gives two words, split at blanks and tabs. The
// arguments are treated as file names and follow those words. On failure the result is null and
// failure holds the reason.
std::unique_ptr<Program> start(const String& program, const std::vector<String>& arguments, std::string& failure) {
  std::vector<std::string> words;
  std::string text = utf8(program);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t begin = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > begin) words.push_back(text.substr(begin, i - begin));
  }
  failure.clear();
  if (words.empty()) {
    failure = "no program named";
    return nullptr;
  }
  // A file name that begins with a dash would be taken for an option.
  for (const auto& a : arguments) {
    std::string word = nativePath(a);
    if (!word.empty() && word[0] == '-') word.insert(0, "./");
    words.push_back(std::move(word));
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change or grow from here until
  // the exec.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    failure = std::strerror(errno);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid < 0) {
    failure = std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return nullptr;
  }
  if (pid == 0) {
    close(report[0]);
    // Returns only on failure; a name without a slash is searched for in PATH.
    execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = ::write(report[1], &e, sizeof e);
    (void)ignored;
    // Unlike exit, this neither runs the parent's exit handlers nor flushes its copied output
    // buffers a second time.
    _exit(127);
  }
  // The parent's own writing end must be closed first, or the read below would never see the end
  // of the pipe.
  close(report[1]);
  int childErrno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // Zero bytes mean that the exec closed the pipe and the program is running; an errno value means
  // that it failed.
  if (n > 0) {
    failure = std::strerror(childErrno);
    int status = 0;
    // Collects the failed child here, since no PosixProgram will be made to do it.
    waitpid(pid, &status, 0);
    return nullptr;
  }
  return std::make_unique<PosixProgram>(pid);
}

}  // namespace os
}  // namespace kw
