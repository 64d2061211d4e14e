/*
 * Drives the reset button of a simulated control and checks what the click does to server objects,
 * recorded state, surface and log. The control is either connected or still in its start wait. The
 * click logs a line, drops a connection if there is one and runs one pass of the cycle at once.
 * Where the order of calls matters, the history is cleared just before the click.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/control_world.h"

namespace kw {
namespace {

using testing::ControlWorld;

const String kTemplate = u"M1_OCR_1\\OcrCodeTemplate";
const String kStateVariable = u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>";

// Init and the two ticks of the start wait: the third pass connects.
OCR& connected(ControlWorld& w) {
  w.world.plant().server.set(kTemplate, Variant::array({Variant::str(u"A"), Variant::str(u"B")}));
  OCR& c = w.init();
  w.tick(2);
  return c;
}

// The history, reduced to the calls on server objects and their releases.
std::vector<std::string> serverHistory(ControlWorld& w) {
  // Calls outside this list, such as AddVariable, are dropped. Only the first argument is kept, so
  // a written value does not show here and is checked on the PLC instead.
  static const std::vector<std::string> kinds = {"RemoveVariable", "release-server", "unadvise",
                                                 "release-dataaccess", "release-station", "WriteValue",
                                                 "ReadValue", "ErrorStatus", "create-server"};
  std::vector<std::string> out;
  for (const auto& r : w.world.calls().log().history()) {
    if (std::find(kinds.begin(), kinds.end(), r.name) == kinds.end()) continue;
    std::string line = r.name;
    if (!r.args.empty()) line += " " + r.args[0];
    out.push_back(line);
  }
  return out;
}

// Cuts the final line end, then takes what follows the last one left: "a\r\nb\r\n" becomes
// "a\r\nb" and yields "b". A single line is returned whole, and a missing log gives an empty
// string.
std::string lastLogLine(ControlWorld& w) {
  std::string log = w.log().value_or("");
  if (log.size() >= 2) log.resize(log.size() - 2);
  return log.substr(log.rfind("\r\n") == std::string::npos ? 0 : log.rfind("\r\n") + 2);
}

TEST(ResetButton, WhileConnectedRemovesInTableOrderAndReleasesAllBeforeItsPass) {
  ControlWorld w;
  OCR& c = connected(w);
  ASSERT_EQ(c.Daten.Verbunden, kTrue);
  // A second registered variable shows the table order.
  c.Daten.AnzahlVariablen = 2;
  // The table counts from 1, so this is the slot after the template's. The name is registered on
  // the server as well, as a real connection would do.
  c.ServerVariablen(2).MeldeName = u"Second";
  c.VSX_ObjDataAccess()->AddVariable(u"Second");
  // The colour and AlleSenden start from values the click must change; otherwise the later checks
  // could pass without it.
  c.surface.CommandLogFile.setBackColor(255);
  c.Daten.AlleSenden = kTrue;
  w.world.calls().log().clearHistory();

  c.CommandReset_Click();

  const std::vector<std::string> expected = {
      "RemoveVariable " + Variant::str(kTemplate).describe(),
      "RemoveVariable \"Second\"",
      "release-server",
      "unadvise",
      "release-dataaccess",
      "release-station",
      // the pass: ZustandAlt -1 writes the PLC state again
      "ReadValue " + Variant::str(kStateVariable).describe(),
      "WriteValue " + Variant::str(kStateVariable).describe(),
  };
  EXPECT_EQ(serverHistory(w), expected);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 0);
  EXPECT_EQ(c.VSX_ObjDataAccess(), nullptr);
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_EQ(c.Daten.Zustand, 0);
  EXPECT_EQ(c.Daten.StationStatus, 0);
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 1);  // one pass of the start wait
  EXPECT_EQ(c.Daten.AlleSenden, 0);
  EXPECT_EQ(w.world.plant().plc.get(kStateVariable), Variant::i2(0));
  EXPECT_FALSE(c.surface.CommandReset.enabled());
  EXPECT_EQ(c.surface.CommandLogFile.BackColor(), 0xC0C0C0);
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(lastLogLine(w).substr(0, 3), "S; ");
  EXPECT_EQ(lastLogLine(w).substr(lastLogLine(w).size() - 7), "; Reset");
  EXPECT_TRUE(w.world.errors().reports().empty());
}

TEST(ResetButton, FailingRemovalsAreSkippedSilentlyAndEverythingIsReleased) {
  ControlWorld w;
  OCR& c = connected(w);
  ASSERT_EQ(c.Daten.Verbunden, kTrue);
  // Without a count the failure applies to every removal. One variable is registered, so a single
  // call shows that a failed removal is not retried.
  w.world.fail(SimOp::RemoveVariable);
  c.CommandReset_Click();
  EXPECT_EQ(w.world.callCount(SimOp::RemoveVariable), 1);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 0);
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

TEST(ResetButton, WhileNotConnectedTouchesNoServerObject) {
  ControlWorld w;
  OCR& c = w.init();
  ASSERT_EQ(c.Daten.Verbunden, 0);
  // Objects left by an attempt that did not complete stay as they are.
  c.Daten.VSX_ObjServer = w.world.server().createServer();
  // A counter that merely went on would end at 3; the expected 1 shows that the click restarts the
  // wait and counts its own pass.
  c.Daten.Zaehler = 2;
  w.world.calls().log().clearHistory();

  c.CommandReset_Click();

  // Only the pass's evaluation of the PLC state.
  for (const std::string& call : serverHistory(w))
    EXPECT_NE(call.find(utf8(kStateVariable)), std::string::npos) << call;
  EXPECT_NE(c.Daten.VSX_ObjServer, nullptr);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 1);
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 1);
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(lastLogLine(w).substr(lastLogLine(w).size() - 7), "; Reset");
  EXPECT_TRUE(w.world.errors().reports().empty());
}

// The click itself runs the first pass of the new wait, so two ticks reach the third pass, which
// connects and takes Schritt from 10 to 30.
TEST(ResetButton, TheCycleStartsAfreshAndConnectsAgain) {
  ControlWorld w;
  OCR& c = connected(w);
  c.CommandReset_Click();
  w.tick(2);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_TRUE(c.surface.CommandReset.enabled());
}

}  // namespace
}  // namespace kw
