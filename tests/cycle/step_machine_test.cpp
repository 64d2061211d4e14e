// The step machine in virtual time: the start wait, the connection, the data
// exchange and the wait before testing again, one tick a pass.
#include <gtest/gtest.h>

#include "cycle/cycle_helpers.h"

namespace kw::testing {
namespace {

const String kStartWait = u"$$$@Koppelwerk.System.11$$$";
const String kConnecting = u"$$$@Koppelwerk.System.12$$$";
const String kTestWait = u"$$$@Koppelwerk.System.13$$$";
const String kConnected = u"$$$@Koppelwerk.System.14$$$";

TEST(StepMachine, StartWaitCountsOneThenZeroAndConnectsInTheThirdPass) {
  ControlWorld w;
  w.ini("LogfileLevel=2\r\n");
  w.world.plant().stationStatus = 1;
  withTemplate(w);
  OCR& c = w.init();

  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kStartWait + u" : 00:01");
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_TRUE(c.Timer->enabled());
  w.tick();
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kStartWait + u" : 00:00");
  EXPECT_EQ(w.world.callCount(SimOp::CreateServer), 0);

  w.tick();
  EXPECT_EQ(historyOf(w, {"create-server", "create-station", "Start", "create-dataaccess", "Connect", "AddVariable"}),
            (std::vector<std::string>{"create-server", "create-station", "Start", "create-dataaccess", "Connect",
                                      "AddVariable"}));
  EXPECT_EQ(w.world.server().registeredVariables(), std::vector<String>{kTemplate});
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  EXPECT_EQ(c.Daten.AlleSenden, kTrue);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kConnected);
  EXPECT_TRUE(c.surface.CommandReset.enabled());
  // Connected with the station's status not yet read.
  EXPECT_EQ(plcState(w), 2);
  EXPECT_EQ(w.world.callCount(SimOp::ErrorStatus), 0);

  w.tick();
  EXPECT_EQ(w.world.callCount(SimOp::ErrorStatus), 1);
  EXPECT_EQ(plcState(w), 3);
  EXPECT_EQ(c.Daten.AlleSenden, kFalse);
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(reports(w), std::vector<std::string>{});

  // Countdown lines never reach the log, whatever the level; the step lines do.
  std::string log = w.log().value_or("");
  EXPECT_EQ(log.find(" : 00:0"), std::string::npos) << log;
  EXPECT_NE(log.find("K; "), std::string::npos) << log;
  EXPECT_NE(log.find("S; "), std::string::npos) << log;
}

// A cycle timer that fails both to stop and to start: the stop is a
// statement of the pass, the start comes after it; both name the pass.
class FailingTimer : public ITimer {
 public:
  void setEnabled(bool) override { throw ComError(-2147467259, u"timer", u"Host"); }
  bool enabled() const override { return false; }
  void setInterval(std::int32_t) override {}
  std::int32_t interval() const override { return 1000; }
};

TEST(StepMachine, AFailingCycleTimerIsReportedAtThePassesLocationAndThePassGoesOn) {
  ControlWorld w;
  w.world.plant().stationStatus = 1;
  withTemplate(w);
  OCR& c = w.init();
  const std::size_t before = reports(w).size();
  c.Timer = std::make_unique<FailingTimer>();
  c.Timer_Timer();
  c.Timer_Timer();
  std::vector<std::string> got = reports(w);
  got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(got, std::vector<std::string>(4, "-2147467259@OCR.Timer_Timer"));
  // The passes ran on: the start wait ended and the connection was made.
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kConnected);
}

struct RetryCase {
  const char* ini;
  // Connection attempts after each of the passes 3 to 9 (the first attempt is in pass 3).
  std::vector<std::int64_t> attempts;
  // The communication line after pass 4.
  String lineAfterPass4;
};

class ConnectionRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(ConnectionRetry, ComesAfterTimerNewConnectionTicks) {
  const RetryCase& rc = GetParam();
  ControlWorld w;
  w.ini(rc.ini);
  w.world.fail(SimOp::CreateServer);
  OCR& c = connected(w);
  std::vector<std::int64_t> attempts{w.world.callCount(SimOp::CreateServer)};
  for (int pass = 4; pass <= 9; ++pass) {
    w.tick();
    attempts.push_back(w.world.callCount(SimOp::CreateServer));
    if (pass == 4) {
      EXPECT_EQ(c.Daten.KommZeile.Rohtext, rc.lineAfterPass4);
    }
  }
  EXPECT_EQ(attempts, rc.attempts);
  EXPECT_EQ(c.Daten.Schritt, 20);
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 4);
  EXPECT_EQ(c.Daten.FehlerZeile.Rohtext, u"$$$@Koppelwerk.Status.4$$$");
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionRetry,
    ::testing::Values(RetryCase{"TimerNewConnection=0\r\n", {1, 2, 3, 4, 5, 6, 7}, kConnecting},
                      RetryCase{"TimerNewConnection=3\r\n", {1, 1, 1, 2, 2, 2, 3}, kConnecting + u" : 00:02"},
                      // The default: 300 ticks between attempts.
                      RetryCase{"", {1, 1, 1, 1, 1, 1, 1}, kConnecting + u" : 04:59"}));

TEST(StepMachine, ConnectionThatSucceedsOnARetryGoesToTheDataExchange) {
  ControlWorld w;
  w.ini("TimerNewConnection=2\r\n");
  w.world.fail(SimOp::Connect, 1);
  OCR& c = connected(w);
  EXPECT_EQ(c.Daten.Schritt, 20);
  w.tick(2);
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.AlleSenden, kTrue);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kConnected);
  // The objects of the failed attempt were replaced, not added to.
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Server), 1);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::Station), 1);
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 1);
}

struct TestWaitCase {
  const char* ini;
  // ErrorStatus calls after each of the passes 4 to 9.
  std::vector<std::int64_t> statusCalls;
};

class TestWait : public ::testing::TestWithParam<TestWaitCase> {};

TEST_P(TestWait, RetriesTheDataStepAfterTimerTestConnectionTicks) {
  ControlWorld w;
  w.ini(GetParam().ini);
  w.world.plant().stationStatus = 2;
  OCR& c = connected(w);
  std::vector<std::int64_t> calls;
  for (int pass = 4; pass <= 9; ++pass) {
    w.tick();
    calls.push_back(w.world.callCount(SimOp::ErrorStatus));
  }
  EXPECT_EQ(calls, GetParam().statusCalls);
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 52);
  EXPECT_EQ(plcState(w), 52);
}

INSTANTIATE_TEST_SUITE_P(Cases, TestWait,
                         ::testing::Values(TestWaitCase{"TimerTestConnection=0\r\n", {1, 2, 3, 4, 5, 6}},
                                           TestWaitCase{"TimerTestConnection=2\r\n", {1, 1, 1, 2, 2, 2}}));

TEST(StepMachine, TestConnectionZeroSetsStepThirtyAgainInTheSamePass) {
  ControlWorld w;
  w.ini("TimerTestConnection=0\r\n");
  w.world.plant().stationStatus = 0;
  OCR& c = connected(w);
  w.tick();
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.AlleSenden, kTrue);
  EXPECT_EQ(c.Daten.Zaehler, 0);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kConnected);
}

TEST(StepMachine, FailedDataStepShowsTheFullTestCountdownAtOnce) {
  ControlWorld w;
  w.world.plant().stationStatus = 3;
  OCR& c = connected(w);
  w.tick();
  EXPECT_EQ(c.Daten.Schritt, 40);
  EXPECT_EQ(c.Daten.Zaehler, 0);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kTestWait + u" : 00:10");

  // Ready again: after the wait the exchange runs with the send-all request set.
  w.world.plant().stationStatus = 1;
  w.tick(10);
  EXPECT_EQ(c.Daten.Schritt, 30);
  EXPECT_EQ(c.Daten.AlleSenden, kTrue);
  w.tick();
  EXPECT_EQ(c.Daten.AlleSenden, kFalse);
  EXPECT_EQ(plcState(w), 3);
}

TEST(StepMachine, UnknownStepRunsOnlyEvaluationAndDisplayAndTheCounterStopsAtItsLimit) {
  ControlWorld w;
  OCR& c = w.init();
  c.Daten.Schritt = 99;
  c.Daten.Zaehler = 32765;
  c.Daten.Zustand = 2;
  w.tick(4);
  EXPECT_EQ(c.Daten.Zaehler, 32767);
  EXPECT_EQ(c.Daten.Schritt, 99);
  EXPECT_EQ(w.world.callCount(SimOp::CreateServer), 0);
  EXPECT_EQ(plcState(w), 1);
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 0xFFFF);
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

TEST(StepMachine, PassWhileBeendenIsSetRunsToItsEndWithoutRestartingTheTimer) {
  ControlWorld w;
  OCR& c = w.init();
  bool value = true;
  c.Terminate(value);
  EXPECT_FALSE(c.Timer->enabled());
  std::int16_t zaehler = c.Daten.Zaehler;
  w.tick(5);
  EXPECT_EQ(c.Daten.Zaehler, zaehler);

  c.Timer_Timer();
  EXPECT_EQ(c.Daten.Zaehler, zaehler + 1);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, kStartWait + u" : 00:00");
  EXPECT_FALSE(c.Timer->enabled());
  EXPECT_EQ(plcState(w), 0);
}

// A Terminate while the display processes messages after the start wait:
// the pass ends without its second dispatch, so the control does not
// connect after its teardown and hold the connection until it is destroyed.
TEST(StepMachine, TerminateInTheDisplayAfterTheStartWaitEndsThePassWithoutConnecting) {
  ControlWorld w;
  withTemplate(w);
  OCR& c = w.init();
  w.tick();
  bool value = true;
  w.host.onMessages([&c, &value] { c.Terminate(value); });
  w.tick();
  EXPECT_EQ(c.Daten.Beenden, kTrue);
  EXPECT_EQ(c.Daten.Schritt, 20);
  EXPECT_EQ(w.world.callCount(SimOp::CreateServer), 0);
  EXPECT_EQ(c.Daten.Verbunden, kFalse);
  for (ServerObject kind : {ServerObject::Server, ServerObject::Station, ServerObject::DataAccess})
    EXPECT_EQ(w.world.server().liveObjects(kind), 0) << serverObjectName(kind);
  EXPECT_EQ(plcState(w), 0);
  EXPECT_FALSE(c.Timer->enabled());
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

TEST(StepMachine, NextTickComesOneIntervalAfterTheEndOfADirectPass) {
  ControlWorld w;
  OCR& c = w.init();
  c.Daten.Schritt = 99;
  w.host.advance(600);
  c.Timer_Timer();  // as the reset button runs one
  std::int16_t zaehler = c.Daten.Zaehler;
  w.host.advance(999);
  EXPECT_EQ(c.Daten.Zaehler, zaehler);
  w.host.advance(1);
  EXPECT_EQ(c.Daten.Zaehler, zaehler + 1);
}

}  // namespace
}  // namespace kw::testing
