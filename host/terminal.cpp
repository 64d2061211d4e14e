/*
 * Puts the terminal into raw mode on the alternate screen, draws whole frames there and polls for
 * keys. The constructor saves the terminal's settings in a file-wide copy, from which entering,
 * leaving and the exit handler work. Suspending and resuming go through the same leave and enter
 * steps. Signals only set a flag, which the caller polls between waits.
 */
#include "host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace kw::term {

namespace {

// Written by the signal handler, hence the type; nothing here resets it, so a stop request stays.
volatile std::sig_atomic_t gStop = 0;
termios gSaved{};
bool gHaveSaved = false;

void onStop(int) { gStop = 1; }

void writeAll(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0) {
      // An interrupted write is tried again; any other error drops the rest of the text.
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Leaves the terminal usable even when the program ends by exit().
void restoreAtExit() {
  // The destructor clears this flag, so a normal end is not restored twice.
  if (!gHaveSaved) return;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
  writeAll("\x1b[?25h\x1b[?1049l");
}

}  // namespace

bool stopRequested() { return gStop != 0; }

void installStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a wait for input ends so that the loop sees the request.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

Terminal::Terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
  gHaveSaved = true;
  static bool registered = false;
  if (!registered) {
    std::atexit(restoreAtExit);
    registered = true;
  }
  active_ = true;
  enter();
}

Terminal::~Terminal() {
  if (!active_) return;
  if (!suspended_) leave();
  gHaveSaved = false;
}

void Terminal::enter() {
  termios raw = gSaved;
  // Without ISIG, Ctrl-C arrives as a byte and not as a signal.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  // With both at 0 a read returns at once, with 0 when nothing is typed, which ends the loop in
  // pendingKeys.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  // The alternate screen keeps the user's scrollback as it was.
  writeAll("\x1b[?1049h\x1b[?25l\x1b[2J");
  // The screen is blank now, so the next draw must not be skipped as unchanged.
  last_.clear();
}

void Terminal::leave() {
  writeAll("\x1b[?25h\x1b[?1049l");
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
}

void Terminal::suspend() {
  if (!active_ || suspended_) return;
  leave();
  suspended_ = true;
}

void Terminal::resume() {
  if (!active_ || !suspended_) return;
  suspended_ = false;
  enter();
}

void Terminal::draw(const std::string& text) {
  if (!active_ || suspended_ || text == last_) return;
  last_ = text;
  std::string out = "\x1b[H";
  // Each row is cleared to its end, so shorter rows leave nothing behind.
  for (char c : text) {
    if (c == '\n')
      out += "\x1b[K\r\n";
    else
      out += c;
  }
  out += "\x1b[J";
  writeAll(out);
}

int Terminal::columns() const {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

std::string Terminal::pendingKeys() {
  std::string keys;
  if (!active_ || suspended_) return keys;
  char buf[64];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      keys.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return keys;
}

bool Terminal::waitForInput(long ms) {
  if (!active_ || suspended_) {
    if (ms > 0) {
      // 1500 ms becomes 1 s and 500000000 ns.
      timespec ts{ms / 1000, (ms % 1000) * 1000000};
      nanosleep(&ts, nullptr);
    }
    return false;
  }
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(ms));
  // A signal makes poll return -1, so it gives false just as a timeout does.
  return r > 0 && (p.revents & POLLIN);
}

}  // namespace kw::term
