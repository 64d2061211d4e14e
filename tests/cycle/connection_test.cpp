// The start step and the connection step: the order of creation and calls,
// message processing after each, the silent end of a failed attempt, and
// events that run inside the attempt.
#include <gtest/gtest.h>

#include "cycle/cycle_helpers.h"

namespace kw::testing {
namespace {

const std::vector<std::string> kSteps = {"create-server", "create-station",    "Start",      "create-dataaccess",
                                         "Connect",       "AddVariable",       "messages"};

// Notes each message processing in the call history, so that its place among the calls shows.
void markMessages(ControlWorld& w) {
  w.host.setMessageHook([&w] { w.world.calls().note("messages"); });
}

TEST(ConnectionStep, CreatesAndCallsInOrderAndProcessesMessagesAfterEach) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  w.tick();
  markMessages(w);
  w.world.calls().log().clearHistory();
  w.tick();
  // The start wait's display, then the attempt, then the display of the connection step.
  EXPECT_EQ(historyOf(w, kSteps),
            (std::vector<std::string>{"messages", "create-server", "messages", "create-station", "messages", "Start",
                                      "messages", "create-dataaccess", "messages", "Connect", "messages",
                                      "AddVariable", "messages", "messages"}));
  EXPECT_EQ(c.Daten.Zustand, 1);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_NE(c.Daten.VSX_ObjServer, nullptr);
  EXPECT_NE(c.Daten.VSX_ObjStation, nullptr);
  ASSERT_NE(c.VSX_ObjDataAccess(), nullptr);
  auto objects = w.world.server().dataAccessObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_TRUE(objects[0]->connected());
  // The control receives the object's Notify events.
  EXPECT_EQ(objects[0]->sinkCount(), 1u);
}

struct FailureCase {
  SimOp op;
  std::vector<std::string> calls;  // what the attempt did, the failed call included
};

class FailedAttempt : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedAttempt, EndsSilentlyWithZustandThreeAndErrorFour) {
  ControlWorld w;
  w.world.fail(GetParam().op);
  OCR& c = connected(w);
  EXPECT_EQ(historyOf(w, {"create-server", "create-station", "Start", "create-dataaccess", "Connect", "AddVariable"}),
            GetParam().calls);
  EXPECT_EQ(c.Daten.Verbunden, kFalse);
  EXPECT_EQ(c.Daten.Zustand, 3);
  EXPECT_EQ(c.Daten.Schritt, 20);
  EXPECT_EQ(c.Daten.Zaehler, 0);
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 4);
  EXPECT_EQ(plcState(w), 4);
  EXPECT_EQ(reports(w), std::vector<std::string>{});
  EXPECT_EQ(w.world.server().registeredVariables(), std::vector<String>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedAttempt,
    ::testing::Values(
        FailureCase{SimOp::CreateServer, {"create-server"}},
        FailureCase{SimOp::CreateStation, {"create-server", "create-station"}},
        FailureCase{SimOp::Start, {"create-server", "create-station", "Start"}},
        FailureCase{SimOp::CreateDataAccess, {"create-server", "create-station", "Start", "create-dataaccess"}},
        FailureCase{SimOp::Connect, {"create-server", "create-station", "Start", "create-dataaccess", "Connect"}},
        FailureCase{SimOp::AddVariable,
                    {"create-server", "create-station", "Start", "create-dataaccess", "Connect", "AddVariable"}}));

TEST(ConnectionStep, FailedFirstCreationCreatesNothingElse) {
  ControlWorld w;
  w.world.fail(SimOp::CreateServer);
  connected(w);
  for (ServerObject kind : {ServerObject::Server, ServerObject::Station, ServerObject::DataAccess})
    EXPECT_EQ(w.world.server().createdObjects(kind), 0);
}

TEST(ConnectionStep, FailureAfterSomeCreationsLeavesThoseObjectsUntilTheNextAttempt) {
  ControlWorld w;
  w.ini("TimerNewConnection=0\r\n");
  w.world.fail(SimOp::Start, 1);
  OCR& c = connected(w);
  EXPECT_NE(c.Daten.VSX_ObjServer, nullptr);
  EXPECT_NE(c.Daten.VSX_ObjStation, nullptr);
  EXPECT_EQ(c.VSX_ObjDataAccess(), nullptr);
  w.tick();
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_EQ(w.world.server().createdObjects(ServerObject::Station), 2);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 1);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 1);
}

TEST(ConnectionStep, WithoutVariablesSucceedsOnceConnectSucceeds) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  c.Daten.AnzahlVariablen = 0;
  w.tick(2);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_EQ(c.Daten.Zustand, 1);
  EXPECT_EQ(w.world.callCount(SimOp::Connect), 1);
  EXPECT_EQ(w.world.callCount(SimOp::AddVariable), 0);
}

TEST(StartStep, LogsEnablesTheResetAndForcesThePlcWrite) {
  ControlWorld w;
  OCR& c = w.init();
  c.ZustandAlt = 0;
  c.SchrittStart();
  EXPECT_TRUE(c.surface.CommandReset.enabled());
  EXPECT_EQ(c.ZustandAlt, -1);
  // At level 0, which lets no communication line through.
  std::string log = w.log().value_or("");
  EXPECT_NE(log.find("S; "), std::string::npos);
  EXPECT_NE(log.find("; OCR.SchrittStart\r\n"), std::string::npos) << log;

  // The state is written although neither it nor the PLC's copy has changed.
  EXPECT_EQ(plcState(w), 0);
  std::int64_t writes = w.world.callCount(SimOp::WriteValue);
  c.Daten.Schritt = 99;
  w.tick();
  EXPECT_EQ(w.world.callCount(SimOp::WriteValue), writes + 1);
}

// Where a reset arrives: the n-th message processing of the attempt.
class EventInsideTheAttempt : public ::testing::TestWithParam<int> {
 protected:
  // Runs the action once, at the n-th message processing within the connection step.
  void at(ControlWorld& w, OCR& c, std::function<void()> action) {
    int n = GetParam();
    // The host runs a copy of the hook each time: the count lives outside it.
    auto seen = std::make_shared<int>(0);
    w.host.setMessageHook([&c, n, action, seen] {
      if (c.Daten.Schritt != 20 || c.Daten.Verbunden != kTrue) return;
      if (++*seen == n) action();
    });
  }
};

TEST_P(EventInsideTheAttempt, ResetLeavesAConsistentRecordAndTheMachineReconnects) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  w.tick();
  at(w, c, [&c] { c.CommandReset_Click(); });
  w.tick();
  w.host.setMessageHook(nullptr);

  // The reset's state stands, and the pass it asked for has run after the attempt.
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 1);
  EXPECT_EQ(c.Daten.Zustand, 0);
  EXPECT_EQ(c.Daten.Verbunden, kFalse);
  EXPECT_EQ(c.Daten.VSX_ObjServer, nullptr);
  EXPECT_EQ(c.Daten.VSX_ObjStation, nullptr);
  EXPECT_EQ(c.VSX_ObjDataAccess(), nullptr);
  for (ServerObject kind : {ServerObject::Server, ServerObject::Station, ServerObject::DataAccess})
    EXPECT_EQ(w.world.server().liveObjects(kind), 0) << serverObjectName(kind);
  EXPECT_EQ(w.world.server().registeredVariables(), std::vector<String>{});
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, u"$$$@Koppelwerk.System.11$$$ : 00:01");
  EXPECT_EQ(plcState(w), 0);
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(reports(w), std::vector<std::string>{});

  // The start wait runs again, enables the reset button, and the next attempt connects.
  w.tick(2);
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_TRUE(c.surface.CommandReset.enabled());
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 1);
  EXPECT_EQ(w.world.server().registeredVariables(), std::vector<String>{kTemplate});
}

TEST_P(EventInsideTheAttempt, TerminateKeepsThePlcAtZeroAndTheTimerStopped) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  w.tick();
  bool value = true;
  at(w, c, [&c, &value] { c.Terminate(value); });
  w.tick();
  w.host.setMessageHook(nullptr);

  EXPECT_EQ(c.Daten.Beenden, kTrue);
  EXPECT_FALSE(c.Timer->enabled());
  EXPECT_EQ(plcState(w), 0);
  EXPECT_EQ(c.Daten.Verbunden, kFalse);
  for (ServerObject kind : {ServerObject::Server, ServerObject::Station, ServerObject::DataAccess})
    EXPECT_EQ(w.world.server().liveObjects(kind), 0) << serverObjectName(kind);
  std::int64_t attempts = w.world.callCount(SimOp::CreateServer);
  w.tick(5);
  EXPECT_EQ(w.world.callCount(SimOp::CreateServer), attempts);
}

TEST_P(EventInsideTheAttempt, NotifyChangesNothing) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  w.tick();
  int reached = -1;
  at(w, c, [&w, &reached] { reached = w.world.notify(kTemplate); });
  w.tick();
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(reports(w), std::vector<std::string>{});
  // Before the data-access object exists, no sink is reached.
  EXPECT_EQ(reached, GetParam() >= 4 ? 1 : 0);
}

// After the creation of the server, the creation of the station, Start, the
// creation of the data-access object, Connect and AddVariable.
INSTANTIATE_TEST_SUITE_P(MessageProcessing, EventInsideTheAttempt, ::testing::Range(1, 7));

}  // namespace
}  // namespace kw::testing
