#include <gtest/gtest.h>

#include "common/control_world.h"

namespace kw {
namespace {

using testing::ControlWorld;

TEST(LogFileButton, TurnsGreyBeforeTheEditorStartsAndWaitsForIt) {
  ControlWorld w;
  OCR& c = w.init();
  c.surface.CommandLogFile.setBackColor(255);
  // Each change of the surface notes the button's colour and how many
  // programs had been started by then.
  std::vector<std::pair<std::int32_t, std::size_t>> seen;
  c.surface.setChangeHandler(
      [&] { seen.push_back({c.surface.CommandLogFile.BackColor(), w.host.startedCommands().size()}); });
  w.host.setProcessWaits(3);
  bool ranWhileWaiting = false;
  w.host.onMessages([&] { ranWhileWaiting = true; });
  const auto before = w.host.messageProcessingCount();

  c.CommandLogFile_Click();

  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::pair<std::int32_t, std::size_t>{0xC0C0C0, 0}));
  ASSERT_EQ(w.host.startedCommands().size(), 1u);
  EXPECT_EQ(c.surface.CommandLogFile.BackColor(), 0xC0C0C0);
  // Three waits ran out, the fourth saw the editor end; messages after each.
  EXPECT_EQ(w.host.messageProcessingCount() - before, 4);
  EXPECT_TRUE(ranWhileWaiting);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

TEST(LogFileButton, PassesTheLogFileAsOneArgumentToTheEditor) {
  ControlWorld w;
  OCR& c = w.init();
  c.Daten.LogDatei = u"C:\\Log Files\\OCR-M1 1.log";
  c.CommandLogFile_Click();
  ASSERT_EQ(w.host.startedCommands().size(), 1u);
  const CommandLine& cmd = w.host.startedCommands()[0];
  EXPECT_EQ(cmd.program, w.host.textEditor());
  EXPECT_EQ(cmd.arguments, std::vector<String>{u"C:\\Log Files\\OCR-M1 1.log"});
  EXPECT_EQ(cmd.toWindowsCommandLine(), u"C:\\Windows\\System32\\notepad.exe \"C:\\Log Files\\OCR-M1 1.log\"");
}

TEST(LogFileButton, AnEditorThatCannotBeStartedIsNotReported) {
  ControlWorld w;
  OCR& c = w.init();
  c.surface.CommandLogFile.setBackColor(255);
  w.host.setProcessStartFails(true);
  const auto before = w.host.messageProcessingCount();
  c.CommandLogFile_Click();
  EXPECT_EQ(w.host.startedCommands().size(), 1u);
  EXPECT_EQ(w.host.messageProcessingCount(), before);
  EXPECT_EQ(c.surface.CommandLogFile.BackColor(), 0xC0C0C0);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

// While the editor is open the cycle goes on: its ticks run inside the wait.
TEST(LogFileButton, TheCycleKeepsRunningWhileTheEditorIsOpen) {
  ControlWorld w;
  OCR& c = w.init();
  ASSERT_EQ(c.Daten.Schritt, 10);
  w.host.setProcessWaits(2);
  // Two seconds pass while the editor is open: the start wait ends and the
  // connection is built inside the click.
  w.host.onMessages([&] { w.host.advance(2000); });
  c.CommandLogFile_Click();
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
}

}  // namespace
}  // namespace kw
