#pragma once
// The live view's terminal on a POSIX tty: termios raw mode and the
// alternate screen of a VT terminal.
#include <string>
#include <vector>

#include "system/terminal.h"

namespace kw::term {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool active() const override { return active_; }
  void suspend() override;
  void resume() override;
  bool suspended() const override { return suspended_; }
  void stopProcess() override;
  void draw(const std::string& text) override;
  void invalidate() override { rows_.clear(); }
  int columns() const override;
  int rows() const override;
  std::string pendingBytes() override;
  bool waitForInput(long ms) override;

 private:
  void enter();
  void leave();
  bool active_ = false;
  bool suspended_ = false;
  std::vector<std::string> rows_;
};

}  // namespace kw::term
