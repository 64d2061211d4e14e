/*
 * Tests the button that steps the log level through 0, 1 and 2. Each test starts a control in its
 * own ControlWorld, clicks by calling the handler directly, and compares the level in memory with
 * the caption, the ini file or the log.
 */
#include <gtest/gtest.h>

#include "common/control_world.h"
#include "support/ini.h"

namespace kw {
namespace {

using testing::ControlWorld;

// Reads the level back from the ini file, independently of the one the control holds in memory.
std::int16_t iniLevel(ControlWorld& w) {
  return LoadIniInteger(u"General", u"LogfileLevel", w.control->iniFile(), 0, 0, w.env);
}

TEST(LevelButton, ThreeClicksFromZeroShowOneTwoZeroAndStoreEach) {
  ControlWorld w;
  OCR& c = w.init();
  ASSERT_EQ(c.Daten.LogfileLevel, 0);
  // The third click covers the step from 2 back to 0.
  for (const char16_t* expected : {u"1", u"2", u"0"}) {
    c.CommandLevel_Click();
    EXPECT_EQ(c.surface.CommandLevel.Caption(), expected);
    EXPECT_EQ(decimal(c.Daten.LogfileLevel), expected);
    EXPECT_EQ(decimal(iniLevel(w)), expected);
  }
  // The file that Init reads, beside the library, section General.
  auto ini = os::read(w.folder.path() + "/KW_OCR.ini");
  ASSERT_TRUE(ini.has_value());
  EXPECT_NE(ini->find("[General]"), std::string::npos) << *ini;
  EXPECT_NE(ini->find("LogfileLevel=0"), std::string::npos) << *ini;
  EXPECT_TRUE(w.world.errors().reports().empty());
}

TEST(LevelButton, ALevelAboveTwoFromTheIniFileGoesToZeroAtOneClick) {
  ControlWorld w;
  // Has to precede init(), which takes the level from this file.
  w.ini("LogfileLevel=5\r\n");
  OCR& c = w.init();
  ASSERT_EQ(c.surface.CommandLevel.Caption(), u"5");
  c.CommandLevel_Click();
  EXPECT_EQ(c.Daten.LogfileLevel, 0);
  EXPECT_EQ(c.surface.CommandLevel.Caption(), u"0");
  EXPECT_EQ(iniLevel(w), 0);
}

TEST(LevelButton, TheHighestLevelAlsoGoesToZero) {
  ControlWorld w;
  OCR& c = w.init();
  // The largest signed 16-bit value: adding one before comparing would leave that range.
  c.Daten.LogfileLevel = 32767;
  c.CommandLevel_Click();
  EXPECT_EQ(c.Daten.LogfileLevel, 0);
  EXPECT_EQ(c.surface.CommandLevel.Caption(), u"0");
}

TEST(LevelButton, AnIniFileThatCannotBeWrittenLeavesTheLevelForTheRunningControl) {
  ControlWorld w;
  OCR& c = w.init();
  // All three operations fail, so the save cannot succeed through another of them.
  w.host.failFile(VirtualHost::FileOp::Write);
  w.host.failFile(VirtualHost::FileOp::Replace);
  w.host.failFile(VirtualHost::FileOp::Append);
  c.CommandLevel_Click();
  EXPECT_EQ(c.Daten.LogfileLevel, 1);
  EXPECT_EQ(c.surface.CommandLevel.Caption(), u"1");
  EXPECT_TRUE(w.world.errors().reports().empty());
  // The click changed only the running control; the file does not hold the new level.
  EXPECT_NE(iniLevel(w), 1);
}

// The new level holds for the next line: a communication line of level 1
// reaches the log only after the click.
TEST(LevelButton, TheNewLevelTakesEffectWithTheNextLine) {
  ControlWorld w;
  OCR& c = w.init();
  // Counts lines starting with "K; ". The search needs a preceding line break, so a match at the
  // very start of the log is added separately; a missing log counts as zero.
  auto kLines = [&] {
    std::string log = w.log().value_or("");
    std::size_t n = 0;
    for (std::size_t p = 0; (p = log.find("\nK; ", p)) != std::string::npos; ++p) ++n;
    return n + (log.rfind("K; ", 0) == 0 ? 1 : 0);
  };
  // A tick at level 0 first, to show that the later line is due to the click.
  w.tick();
  EXPECT_EQ(kLines(), 0u);
  c.CommandLevel_Click();
  w.tick();  // the start step's communication line, log level 0
  EXPECT_GE(kLines(), 1u);
}

}  // namespace
}  // namespace kw
