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

  // Replaces the screen with the text (lines end with '\n').
  void draw(const std::string& text);
  int columns() const;

  // The keys typed so far, without waiting.
  std::string pendingKeys();
  // Waits up to ms for a key (or a signal); true when input is there.
  bool waitForInput(long ms);

 private:
  void enter();
  void leave();
  bool active_ = false;
  bool suspended_ = false;
  std::string last_;
};

// Set by SIGINT, SIGTERM or SIGHUP: the view ends as by its quit key.
bool stopRequested();
void installStopSignals();

}  // namespace kw::term
