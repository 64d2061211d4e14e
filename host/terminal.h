#pragma once
// The terminal of the live view: raw key input without echo, the
// alternate screen for drawing, and its restoration on every way out.
#include <string>
#include <vector>

namespace kw::term {

class Terminal {
 public:
  // Takes the terminal when both standard input and output are one.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool active() const { return active_; }
  // Gives the terminal back for a started program, and takes it again.
  void suspend();
  void resume();
  bool suspended() const { return suspended_; }
  // Stops the whole program as the shell's job control does (Ctrl-Z);
  // returns when it is continued, with the screen to be drawn anew.
  void stopProcess();

  // Shows the text (lines end with '\n'); only the rows that differ from
  // the last drawing are written.
  void draw(const std::string& text);
  // The next drawing writes every row (after a resize or a resume).
  void invalidate() { rows_.clear(); }
  int columns() const;
  int rows() const;

  // The bytes typed so far, without waiting.
  std::string pendingBytes();
  // Waits up to ms for a key (or a signal); true when input is there.
  bool waitForInput(long ms);

 private:
  void enter();
  void leave();
  bool active_ = false;
  bool suspended_ = false;
  std::vector<std::string> rows_;
};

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
