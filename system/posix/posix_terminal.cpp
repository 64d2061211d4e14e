/*
 * Runs the live view on a tty in raw mode and gives the terminal back afterwards. Signal handlers
 * only set flags, which the free functions report to the caller's loop. The constructor saves the
 * terminal's settings; enter() and leave() switch between them and raw mode, and suspend, resume
 * and stopProcess are built on that pair. draw() compares the new rows with those written last,
 * and enter() empties that list, so the next drawing is complete.
 */
#include "system/posix/posix_terminal.h"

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

// A handler can interrupt the program at nearly any point, so it writes only these flags and
// leaves the terminal work to the loop.
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gStopProcess = 0;
volatile std::sig_atomic_t gRedraw = 0;
termios gSaved{};
bool gHaveSaved = false;

void onStop(int s) { gStop = s; }
void onTstp(int) { gStopProcess = 1; }
void onRedraw(int) { gRedraw = 1; }

void writeAll(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0) {
      // A signal that came before any byte was written means a retry; other errors drop the rest
      // of the text.
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Leaves the terminal usable even when the program ends by exit().
void restoreAtExit() {
  // The destructor clears this flag, so a later exit does not switch the terminal a second time.
  if (!gHaveSaved) return;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
  writeAll("\x1b[?25h\x1b[?1049l");
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a wait for input ends so that the loop sees the request.
  sigaction(signal, &sa, nullptr);
}

}  // namespace

int stopSignal() { return gStop; }

bool takeStopProcessRequest() {
  bool r = gStopProcess != 0;
  gStopProcess = 0;
  return r;
}

bool takeRedrawRequest() {
  bool r = gRedraw != 0;
  gRedraw = 0;
  return r;
}

void installStopSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) handle(s, onStop);
}

void installViewSignals() {
  handle(SIGTSTP, onTstp);
  handle(SIGCONT, onRedraw);
  handle(SIGWINCH, onRedraw);
}

PosixTerminal::PosixTerminal() {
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

PosixTerminal::~PosixTerminal() {
  if (!active_) return;
  if (!suspended_) leave();
  gHaveSaved = false;
}

void PosixTerminal::enter() {
  termios raw = gSaved;
  // Ctrl-C and Ctrl-Z arrive as keys, so the view restores the terminal itself before it goes.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  // Without ICRNL, Enter arrives as a carriage return; without IXON, Ctrl-S and Ctrl-Q are keys
  // too.
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  // With both at 0 a read returns at once, with 0 bytes when nothing was typed, and that ends the
  // loop in pendingBytes().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  // The alternate screen keeps the user's scrollback as it was.
  writeAll("\x1b[?1049h\x1b[?25l\x1b[2J");
  rows_.clear();
}

void PosixTerminal::leave() {
  writeAll("\x1b[?25h\x1b[?1049l");
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
}

void PosixTerminal::suspend() {
  if (!active_ || suspended_) return;
  leave();
  suspended_ = true;
}

void PosixTerminal::resume() {
  if (!active_ || !suspended_) return;
  suspended_ = false;
  enter();
}

void PosixTerminal::stopProcess() {
  // A suspended view has already left the terminal, so it is neither left nor entered around the
  // stop.
  bool wasActive = active_ && !suspended_;
  if (wasActive) leave();
  // The default action stops the whole job, as the terminal's own Ctrl-Z
  // would; the handler is back once it runs on.
  signal(SIGTSTP, SIG_DFL);
  kill(0, SIGTSTP);
  handle(SIGTSTP, onTstp);
  if (wasActive) enter();
}

void PosixTerminal::draw(const std::string& text) {
  if (!active_ || suspended_) return;
  std::vector<std::string> rows;
  std::size_t at = 0;
  // A final line break adds no empty row: "a\nb\n" gives two rows, "a\n\n" gives "a" and an empty
  // one.
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    rows.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < rows_.size() && rows_[i] == rows[i]) continue;
    // Each written row is cleared to its end, so a shorter row leaves nothing behind.
    out += "\x1b[" + std::to_string(i + 1) + ";1H" + rows[i] + "\x1b[K";
  }
  // Going from 5 rows to 3 puts the cursor at row 4 and clears the screen from there down.
  if (rows.size() < rows_.size() || rows_.empty()) out += "\x1b[" + std::to_string(rows.size() + 1) + ";1H\x1b[J";
  rows_ = std::move(rows);
  if (!out.empty()) writeAll(out);
}

namespace {
winsize windowSize() {
  winsize ws{};
  // Zeros on failure make columns() and rows() fall back to 80 and 24.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
  return ws;
}
}  // namespace

int PosixTerminal::columns() const {
  winsize ws = windowSize();
  return ws.ws_col > 0 ? ws.ws_col : 80;
}

int PosixTerminal::rows() const {
  winsize ws = windowSize();
  return ws.ws_row > 0 ? ws.ws_row : 24;
}

std::string PosixTerminal::pendingBytes() {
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

bool PosixTerminal::waitForInput(long ms) {
  if (!active_ || suspended_) {
    if (ms > 0) {
      timespec ts{ms / 1000, (ms % 1000) * 1000000};
      nanosleep(&ts, nullptr);
    }
    return false;
  }
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // A signal makes poll() fail with EINTR, which answers false, so the caller can look at the
  // flags before the time is up.
  int r = ::poll(&p, 1, static_cast<int>(ms));
  return r > 0 && (p.revents & POLLIN);
}

std::unique_ptr<Terminal> openTerminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace kw::term
