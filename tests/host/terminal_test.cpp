// The terminal of the live view on a pseudo-terminal: what it writes when
// the view changes, and that it gives the terminal back as it found it.
#include "system/posix/posix_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace kw::term {
namespace {

// Standard input and output on a new pseudo-terminal for the test's length.
class OnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  void TearDown() override {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    for (int fd : {savedIn_, savedOut_, slave_, master_}) close(fd);
  }
  // What the program wrote to the terminal so far.
  std::string written() {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
};

TEST_F(OnPty, OnlyTheRowsThatChangedAreWrittenAgain) {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  {
    PosixTerminal t;
    ASSERT_TRUE(t.active());
    EXPECT_EQ(t.columns(), 100);
    EXPECT_EQ(t.rows(), 30);
    written();
    t.draw("first row\nsecond row\nthird row\n");
    std::string all = written();
    EXPECT_NE(all.find("first row"), std::string::npos);
    EXPECT_NE(all.find("third row"), std::string::npos);

    t.draw("first row\nsecond row, changed\nthird row\n");
    std::string change = written();
    EXPECT_NE(change.find("\x1b[2;1Hsecond row, changed"), std::string::npos) << change;
    EXPECT_EQ(change.find("first row"), std::string::npos) << change;
    EXPECT_EQ(change.find("third row"), std::string::npos) << change;

    t.draw("first row\nsecond row, changed\nthird row\n");
    EXPECT_EQ(written(), "");

    // A shorter view clears what lay below it; after invalidate every row comes again.
    t.draw("first row\n");
    EXPECT_NE(written().find("\x1b[2;1H\x1b[J"), std::string::npos);
    t.invalidate();
    t.draw("first row\n");
    EXPECT_NE(written().find("first row"), std::string::npos);
  }
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_NE(written().find("\x1b[?1049l"), std::string::npos);  // the alternate screen is left
}

TEST_F(OnPty, KeysArriveAsTheBytesTyped) {
  PosixTerminal t;
  ASSERT_TRUE(t.active());
  written();
  // Raw mode: Ctrl-C and Ctrl-Z are bytes, not signals, and no byte is echoed.
  std::string typed = "\x1b[15~\x03\x1a" "q";
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(t.waitForInput(2000));
  std::string got;
  for (int i = 0; i < 20 && got.size() < typed.size(); ++i) {
    got += t.pendingBytes();
    if (got.size() < typed.size()) t.waitForInput(100);
  }
  EXPECT_EQ(got, typed);
  EXPECT_EQ(written(), "");
}

}  // namespace
}  // namespace kw::term
