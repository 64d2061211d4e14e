#pragma once
// The Wine test programs' way of saying what they checked: one line per
// check, "ok - what" or "not ok - what: got ...", and a non-zero exit code
// when any check failed.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kwtest {

class Checks {
 public:
  // Returns ok, so that a check can guard the checks that depend on it.
  bool check(bool ok, const std::string& what, const std::string& got = {}) {
    if (ok) {
      std::printf("ok - %s\n", what.c_str());
    } else {
      ++failed_;
      std::printf("not ok - %s%s%s\n", what.c_str(), got.empty() ? "" : ": got ", got.c_str());
    }
    std::fflush(stdout);
    return ok;
  }
  void note(const std::string& text) {
    std::printf("# %s\n", text.c_str());
    std::fflush(stdout);
  }
  int failed() const { return failed_; }
  int exitCode() const { return failed_ == 0 ? 0 : 1; }

 private:
  int failed_ = 0;
};

// A wide text for a check's line (ASCII, the rest as '?').
inline std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

inline std::string format(const char* pattern, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

}  // namespace kwtest
