#pragma once
// The terminal of the live view: raw key input without echo, a screen of its
// own for drawing, and its restoration on every way out. One implementation
// per system (system/posix/, system/windows/).
#include <memory>
#include <string>

namespace kw::term {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // False when standard input and output are not both a terminal: nothing is drawn then.
  virtual bool active() const = 0;
  // Gives the terminal back for a started program, and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  virtual bool suspended() const = 0;
  // Stops the whole program as the shell's job control does (Ctrl-Z);
  // returns when it is continued, with the screen to be drawn anew.
  virtual void stopProcess() = 0;

  // Shows the text (lines end with '\n', colours as ANSI escapes); only the
  // rows that differ from the last drawing are written.
  virtual void draw(const std::string& text) = 0;
  // The next drawing writes every row (after a resize or a resume).
  virtual void invalidate() = 0;
  virtual int columns() const = 0;
  virtual int rows() const = 0;

  // The bytes typed so far, without waiting, as a VT terminal sends them.
  virtual std::string pendingBytes() = 0;
  // Waits up to ms for a key (or a stop request); true when input is there.
  virtual bool waitForInput(long ms) = 0;
};

// Takes the terminal when both standard input and output are one.
std::unique_ptr<Terminal> openTerminal();

// The signal that asked the view to end (SIGINT, SIGTERM or SIGHUP), or 0.
int stopSignal();
// SIGTSTP from outside (kill -TSTP): the loop stops the program at its next turn.
bool takeStopProcessRequest();
// SIGCONT or SIGWINCH since the last call: the screen must be drawn anew.
bool takeRedrawRequest();
// SIGINT, SIGTERM and SIGHUP end the loop.
void installStopSignals();
// While the view is drawn: SIGTSTP, SIGCONT and SIGWINCH are the loop's too.
void installViewSignals();

}  // namespace kw::term
