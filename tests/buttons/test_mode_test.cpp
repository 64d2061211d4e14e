#include <gtest/gtest.h>

#include "common/control_world.h"

namespace kw {
namespace {

using testing::ControlWorld;

const String kSend = u"Ch-1.M1_T_OCR<.mM1_ocr_send1>";
const String kText11 = u"Ch-1.M1_T_OCR<.mM1_ocr_text1_11>";
const String kCodeTemplate = u"M1_OCR_1\\OcrCodeTemplate";

TEST(TestMode, IsHiddenAndInertUnlessTheIniFileSwitchesItOn) {
  ControlWorld w;
  OCR& c = w.init();
  w.world.calls().log().clearHistory();
  c.CommandTest_Click();
  c.TimerTest_Timer();
  EXPECT_FALSE(c.surface.CommandTest.visible());
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test starten");
  EXPECT_EQ(c.surface.CommandTest.BackColor(), 0xC0C0FF);
  EXPECT_EQ(c.TestZaehler, 0);
  EXPECT_FALSE(w.world.plant().plc.has(kSend));
  EXPECT_FALSE(w.world.plant().plc.has(kText11));
}

TEST(TestMode, ClicksToggleTheTimerAndTheButtonTogether) {
  ControlWorld w;
  w.ini("TestModeActive=true\r\n");
  OCR& c = w.init();
  ASSERT_TRUE(c.surface.CommandTest.visible());

  c.CommandTest_Click();
  EXPECT_TRUE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test abbrechen");
  EXPECT_EQ(c.surface.CommandTest.BackColor(), 0xC0FFC0);
  // One test tick at once.
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"1"));
  EXPECT_TRUE(w.world.plant().plc.get(kSend).equalsTrue());

  w.host.advance(2000);
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"2"));

  c.CommandTest_Click();
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test starten");
  EXPECT_EQ(c.surface.CommandTest.BackColor(), 0xC0C0FF);
  w.host.advance(6000);
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"2"));

  // The counter is never reset.
  c.CommandTest_Click();
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"3"));
}

TEST(TestMode, AFailingServerCallIsReportedAndLeavesButtonAndTimerAgreeing) {
  ControlWorld w;
  w.ini("TestModeActive=true\r\n");
  OCR& c = w.init();
  w.world.fail(SimOp::WriteValue, kText11);

  c.CommandTest_Click();
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  std::string text = utf8(w.world.errors().reports()[0].reportText);
  EXPECT_EQ(text.substr(text.rfind("###") + 3), "OCR.TimerTest_Timer");
  EXPECT_TRUE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test abbrechen");

  w.host.advance(2000);
  EXPECT_EQ(w.world.errors().reports().size(), 2u);
  EXPECT_TRUE(c.TimerTest->enabled());

  c.CommandTest_Click();
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test starten");
  // The flag was never set without its text.
  EXPECT_FALSE(w.world.plant().plc.has(kSend));
}

// The teardown stops the test mode as the button does: no test tick writes
// to the PLC after the control has written its state 0, and a control that
// is destroyed later does not keep a test timer running meanwhile.
TEST(TestMode, TheTeardownStopsTheTestTimerAndTheButtonFollows) {
  ControlWorld w;
  w.ini("TestModeActive=true\r\n");
  OCR& c = w.init();
  c.CommandTest_Click();
  ASSERT_TRUE(c.TimerTest->enabled());
  ASSERT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"1"));

  bool value = true;
  c.Terminate(value);
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test starten");
  EXPECT_EQ(c.surface.CommandTest.BackColor(), 0xC0C0FF);
  w.host.advance(6000);
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"1"));
  EXPECT_TRUE(w.world.errors().reports().empty());
}

// A test started under one Init outlives a later Init that switches the
// test mode off only until that Init: the timer stops and the button shows
// its idle face, and neither the teardown nor a later Init with the key on
// brings the ticks back.
TEST(TestMode, AnInitWithTheKeyOffStopsATestStartedBefore) {
  ControlWorld w;
  w.ini("TestModeActive=true\r\n");
  OCR& c = w.init();
  c.CommandTest_Click();
  ASSERT_TRUE(c.TimerTest->enabled());
  w.ini("TestModeActive=false\r\n");
  w.init();
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_EQ(c.surface.CommandTest.Caption(), u"Test starten");
  EXPECT_EQ(c.surface.CommandTest.BackColor(), 0xC0C0FF);

  w.world.calls().log().resetCounts();
  bool value = true;
  c.Terminate(value);
  w.ini("TestModeActive=true\r\n");
  w.init();
  w.host.advance(6000);
  EXPECT_EQ(w.world.calls().log().calls(SimOp::WriteValue, kSend), 0);
  EXPECT_EQ(w.world.plant().plc.get(kText11), Variant::str(u"1"));
}

// What the test tick offers, the transfer from the PLC takes over as if the
// PLC had sent it.
TEST(TestMode, TheTransferFromThePlcTakesTheTestTextOver) {
  ControlWorld w;
  w.ini("TestModeActive=true\r\n");
  w.world.plant().server.set(kCodeTemplate, Variant::array({Variant::str(u"A"), Variant::str(u"B")}));
  w.world.plant().stationStatus = 1;
  OCR& c = w.init();
  w.tick(3);
  ASSERT_EQ(c.Daten.Zustand, 1);
  c.CommandTest_Click();
  w.tick();
  EXPECT_EQ(w.world.plant().server.get(kCodeTemplate),
            Variant::array({Variant::str(u"1\r\n\r\n"), Variant::str(u"\r\n\r\n")}));
  EXPECT_EQ(w.world.plant().plc.get(kSend), Variant::i2(0));
  EXPECT_TRUE(w.world.errors().reports().empty());
}

}  // namespace
}  // namespace kw
