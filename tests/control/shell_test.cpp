#include <gtest/gtest.h>

#include <algorithm>

#include "common/control_world.h"
#include "common/fake_components.h"

namespace kw {
namespace {

using testing::ControlWorld;

TEST(ControlCreation, LeavesEverythingIdle) {
  ControlWorld w;
  OCR& c = w.create();
  EXPECT_EQ(c.Daten.OrtPraefix, u"OCR");
  EXPECT_EQ(c.Daten.Schritt, 0);
  EXPECT_EQ(c.Daten.AnzahlVariablen, 0);
  EXPECT_TRUE(c.Daten.StationName.empty());
  EXPECT_TRUE(c.Daten.ZustandVariable.empty());
  EXPECT_FALSE(c.Timer->enabled());
  EXPECT_FALSE(c.TimerTest->enabled());
  EXPECT_FALSE(c.surface.CommandReset.enabled());
  EXPECT_FALSE(c.surface.CommandTest.visible());
  EXPECT_EQ(c.surface.CommandLevel.Caption(), u"Command2");
  w.tick(5);  // a stopped timer fires nothing
  EXPECT_EQ(w.world.callCount(SimOp::ReadValue), 0);
  EXPECT_EQ(w.world.callCount(SimOp::WriteValue), 0);
}

TEST(ControlMembers, StartRefreshAndNotifyChangeNothing) {
  ControlWorld w;
  OCR& c = w.create();
  w.world.calls().log().clearHistory();  // the selector the control was created with
  bool v = true;
  c.Start(true);
  c.Refresh(v);
  c.VSX_ObjDataAccess_Notify(u"M1_OCR_1\\OcrCodeTemplate");
  EXPECT_EQ(c.AbsoluteHoehe(), 0);
  EXPECT_TRUE(w.world.errors().reports().empty());
  EXPECT_TRUE(w.history().empty());
  EXPECT_FALSE(w.host.fileExists(c.Daten.LogDatei));
}

TEST(ControlTeardown, TerminateBeforeInitWritesZeroToAnEmptyNameAndReleasesNothing) {
  ControlWorld w;
  OCR& c = w.create();
  bool v = true;
  c.Terminate(v);
  EXPECT_EQ(c.Daten.Beenden, -1);
  EXPECT_EQ(w.world.plant().plc.get(u""), Variant::i2(0));
  EXPECT_EQ(w.world.callCount(SimOp::RemoveVariable), 0);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

// Connects the control by hand, as a successful connection step leaves it.
void connect(ControlWorld& w, OCR& c) {
  c.Daten.VSX_ObjServer = w.world.server().createServer();
  c.Daten.VSX_ObjStation = w.world.server().createStation();
  c.setVSX_ObjDataAccess(w.world.server().createDataAccess());
  c.Daten.AnzahlVariablen = 2;
  c.ServerVariablen(1).MeldeName = u"A";
  c.ServerVariablen(2).MeldeName = u"B";
  c.VSX_ObjDataAccess()->AddVariable(u"A");
  c.VSX_ObjDataAccess()->AddVariable(u"B");
  c.Daten.Verbunden = -1;
  c.Daten.ZustandVariable = u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>";
  w.world.calls().log().clearHistory();
}

TEST(ControlTeardown, WritesZeroThenRemovesAndReleasesInOrder) {
  ControlWorld w;
  OCR& c = w.create();
  connect(w, c);
  c.Timer->setEnabled(true);
  bool v = true;
  c.Terminate(v);
  EXPECT_EQ(w.history(), (std::vector<std::string>{"create-global", "WriteValue", "RemoveVariable", "RemoveVariable",
                                                   "release-server", "unadvise", "release-dataaccess",
                                                   "release-station"}));
  EXPECT_EQ(w.world.plant().plc.get(c.Daten.ZustandVariable), Variant::i2(0));
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_FALSE(c.Timer->enabled());
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 0);
  EXPECT_TRUE(w.world.errors().reports().empty());

  // Twice in a row: 0 is written again, nothing else is touched, nothing reported.
  w.world.calls().log().clearHistory();
  c.Terminate(v);
  EXPECT_EQ(w.history(), (std::vector<std::string>{"WriteValue"}));
  EXPECT_TRUE(w.world.errors().reports().empty());
  w.tick(3);
  EXPECT_FALSE(c.Timer->enabled());
}

// In a form designer (the ambient UserMode false) the teardown, by
// destruction or by Terminate, calls nothing outside: no global object is
// created, no state written, no variable removed; the objects it holds are
// still let go.
TEST(ControlTeardown, AtDesignTimeReachesNothingOutside) {
  {
    ControlWorld w;
    w.create().AmbientUserMode = false;
    w.world.calls().log().clearHistory();
    w.control.reset();
    // The language selector, the control's own, goes with it.
    EXPECT_EQ(w.history(), (std::vector<std::string>{"release-selector"}));
    EXPECT_FALSE(w.world.plant().plc.has(u""));
  }
  ControlWorld w;
  OCR& c = w.create();
  connect(w, c);
  c.AmbientUserMode = false;
  bool v = true;
  c.Terminate(v);
  EXPECT_EQ(w.history(), (std::vector<std::string>{"release-server", "unadvise", "release-dataaccess",
                                                   "release-station"}));
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_FALSE(w.world.plant().plc.has(c.Daten.ZustandVariable));
  EXPECT_TRUE(w.world.errors().reports().empty());
  // Back in run mode the teardown writes the state again.
  c.AmbientUserMode = true;
  w.world.calls().log().clearHistory();
  w.control.reset();
  EXPECT_EQ(w.history(), (std::vector<std::string>{"create-global", "WriteValue", "release-selector"}));
}

// A control that has run gives the PLC its 0 and takes its variables off the
// server even when its container has gone back to design time: otherwise the
// PLC keeps the last state with no control behind it.
TEST(ControlTeardown, AfterARunBackAtDesignTimeStillWritesZeroAndRemoves) {
  struct Case {
    const char* name;
    bool connects;
    std::int16_t stateBefore;
    bool byTerminate;
  };
  for (const Case& tc : {Case{"connected, Terminate", true, 3, true}, Case{"connected, destroyed", true, 3, false},
                         Case{"never connected, Terminate", false, 1, true},
                         Case{"never connected, destroyed", false, 1, false}}) {
    SCOPED_TRACE(tc.name);
    ControlWorld w;
    w.world.plant().stationStatus = 1;
    w.world.plant().server.set(u"M1_OCR_1\\OcrCodeTemplate", Variant::array({Variant::str(u"A"), Variant::str(u"B")}));
    if (!tc.connects) w.world.fail(SimOp::CreateServer);
    OCR& c = w.init();
    w.tick(3);
    const String state = c.Daten.ZustandVariable;
    ASSERT_EQ(w.world.plant().plc.get(state).toI2(), tc.stateBefore);
    c.AmbientUserMode = false;
    w.world.calls().log().clearHistory();
    if (tc.byTerminate) {
      bool v = true;
      c.Terminate(v);
    } else {
      w.control.reset();
    }
    EXPECT_EQ(w.world.plant().plc.get(state).toI2(), 0);
    EXPECT_EQ(w.world.callCount(SimOp::RemoveVariable), tc.connects ? 1 : 0);
    EXPECT_TRUE(w.world.server().registeredVariables().empty());
    EXPECT_TRUE(w.world.errors().reports().empty());
  }
}

TEST(ControlTeardown, FailingRemovalsAreSkippedSilently) {
  ControlWorld w;
  OCR& c = w.create();
  connect(w, c);
  w.world.fail(SimOp::RemoveVariable);
  bool v = true;
  c.Terminate(v);
  EXPECT_EQ(c.Daten.Verbunden, 0);
  EXPECT_EQ(w.world.callCount(SimOp::RemoveVariable), 2);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 0);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

TEST(ControlTeardown, AFailedStateWriteThroughTerminateIsReportedAndEndsThatRun) {
  ControlWorld w;
  OCR& c = w.create();
  connect(w, c);
  w.world.fail(SimOp::WriteValue, 1);
  bool v = true;
  c.Terminate(v);
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  EXPECT_NE(w.world.errors().reports()[0].reportText.find(u"OCR.Terminate"), String::npos);
  EXPECT_EQ(c.Daten.Verbunden, -1);  // the rest of that run was skipped
  // Destruction runs the teardown again and this time releases.
  w.control.reset();
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 0);
}

TEST(ControlTeardown, DestructionWithoutAVariableServerNeverThrows) {
  ControlWorld w;
  testing::NoServer missing;
  Environment env{w.host, missing, w.world.kit(), w.world.errors(), w.module};
  {
    OCR c(env);
    bool v = true;
    EXPECT_NO_THROW(c.Terminate(v));
  }  // destruction runs the teardown a second time
  EXPECT_EQ(w.world.errors().reports().size(), 2u);
}

TEST(ControlTeardown, DestroyingTheControlReleasesItsObjects) {
  ControlWorld w;
  OCR& c = w.create();
  connect(w, c);
  w.control.reset();
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 0);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 0);
  // A Notify after the control is gone reaches nobody.
  EXPECT_EQ(w.world.notify(u"A"), 0);
}

TEST(ServerVariablenTable, AnIndexOutsideOneToFiveIsError9) {
  ServerVariablenTabelle t;
  for (int i : {0, 6, -1}) {
    try {
      (void)t(i);
      FAIL() << i;
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), 9);
    }
  }
  EXPECT_NO_THROW((void)t(5));
}

}  // namespace
}  // namespace kw
