// The data step (the station's status and its error line) and the PLC state
// that the status evaluation keeps equal to the control's state.
#include <gtest/gtest.h>

#include <optional>

#include "cycle/cycle_helpers.h"
#include "cycle/status.h"

namespace kw::testing {
namespace {

// Checks how the station's status becomes an error line, a Zustand, a next step and the number the
// PLC sees. The first tests run the data step in whole passes: connected() stops just before the
// first status query, and the next tick makes it. The later ones set Daten and ZustandAlt by hand
// and call StatusAuswerten directly. That call derives ZustandNeu from Zustand and StationStatus,
// reads the PLC's variable, and writes when the new value differs from the old one or from what
// was read.
struct StationCase {
  std::int32_t status;
  bool callFails;
  std::int16_t errorNumber;  // 0: no error line
  std::int16_t zustand;
  std::int16_t plc;
  std::int16_t schritt;
};

class DataStep : public ::testing::TestWithParam<StationCase> {};

TEST_P(DataStep, StatusGivesErrorLineZustandAndPlcState) {
  const StationCase& sc = GetParam();
  ControlWorld w;
  w.world.plant().stationStatus = sc.status;
  OCR& c = connected(w);
  // Armed only after connecting, so that the coming pass is the one whose query fails.
  if (sc.callFails) w.world.fail(SimOp::ErrorStatus);
  w.tick();
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, sc.errorNumber);
  // The raw line holds a text key and not the text itself: number 52 gives
  // $$$@Koppelwerk.Status.52$$$, and number 0 means an empty line.
  String expected = sc.errorNumber != 0 ? u"$$$@Koppelwerk.Status." + decimal(sc.errorNumber) + u"$$$" : u"";
  EXPECT_EQ(c.Daten.FehlerZeile.Rohtext, expected);
  EXPECT_EQ(c.Daten.Zustand, sc.zustand);
  EXPECT_EQ(plcState(w), sc.plc);
  EXPECT_EQ(c.Daten.Schritt, sc.schritt);
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DataStep,
                         ::testing::Values(StationCase{1, false, 0, 1, 3, 30},
                                           StationCase{0, false, 50, 4, 50, 40},
                                           StationCase{2, false, 52, 4, 52, 40},
                                           StationCase{3, false, 53, 4, 53, 40},
                                           StationCase{4, false, 54, 4, 54, 40},
                                           StationCase{7, false, 0, 4, 57, 40},
                                           // 50 + the status does not fit 16 bits: held at the limit.
                                           StationCase{32767, false, 0, 4, 32767, 40},
                                           StationCase{-5, false, 0, 4, 45, 40},
                                           // The call fails, or its value does not fit 16 bits.
                                           StationCase{1, true, 20, 3, 4, 40},
                                           StationCase{40000, false, 20, 3, 4, 40}));

TEST(DataStep, MissingStationObjectIsErrorTwenty) {
  ControlWorld w;
  w.world.plant().stationStatus = 1;
  OCR& c = connected(w);
  c.Daten.VSX_ObjStation.reset();
  w.tick();
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 20);
  EXPECT_EQ(c.Daten.Zustand, 3);
  EXPECT_EQ(plcState(w), 4);
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

TEST(DataStep, AsksTheStationByItsNameAndTimeOut) {
  ControlWorld w;
  w.ini("TimerTimeOut=7\r\n");
  w.world.plant().stationStatus = 1;
  connected(w);
  w.tick();
  const CallRecord* call = nullptr;
  for (const CallRecord& r : w.world.calls().log().history())
    if (r.name == "ErrorStatus") call = &r;
  // Stops the test here if no query was made, because the next line dereferences the pointer.
  ASSERT_NE(call, nullptr);
  // The time-out comes from the ini entry and is passed as a 16-bit integer.
  EXPECT_EQ(call->args, (std::vector<std::string>{"\"M1_OCR_1\"", "i2:7"}));
}

TEST(DataStep, GoodStatusKeepsTheLastErrorLine) {
  ControlWorld w;
  // With no test wait the failed pass returns to step 30 at once, so the very next tick queries
  // the status again.
  w.ini("TimerTestConnection=0\r\n");
  w.world.plant().stationStatus = 2;
  OCR& c = connected(w);
  w.tick();
  double zeit = c.Daten.FehlerZeile.Zeit;
  w.world.plant().stationStatus = 1;
  w.tick();
  EXPECT_EQ(c.Daten.Zustand, 1);
  EXPECT_EQ(plcState(w), 3);
  // The error line is a record of the last error: number and time survive although Zustand and the
  // PLC are good again.
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 52);
  EXPECT_EQ(c.Daten.FehlerZeile.Zeit, zeit);
}

TEST(StatusEvaluation, PlcThatOverwritesTheStateIsCorrectedInTheNextPass) {
  ControlWorld w;
  w.world.plant().stationStatus = 1;
  OCR& c = connected(w);
  w.tick();
  ASSERT_EQ(plcState(w), 3);
  std::int64_t writes = w.world.callCount(SimOp::WriteValue);
  // Nothing changes: nothing is written.
  w.tick(2);
  EXPECT_EQ(w.world.callCount(SimOp::WriteValue), writes);

  // Sets the variable directly in the PLC, which does not count as a write by the control, so the
  // one extra write below is the correction.
  w.world.plant().plc.set(kStateVariable, Variant::i2(0));
  w.tick();
  EXPECT_EQ(plcState(w), 3);
  EXPECT_EQ(c.ZustandAlt, 3);
  EXPECT_EQ(w.world.callCount(SimOp::WriteValue), writes + 1);
}

TEST(StatusEvaluation, FailedReadIsReportedAndComparedAsZero) {
  ControlWorld w;
  OCR& c = w.init();
  // Zustand 2 gives 1 for the PLC, and both the old value and the variable already hold 1. A write
  // can therefore only come from the failed read counting as 0.
  c.ZustandAlt = 1;
  c.Daten.Zustand = 2;
  w.world.plant().plc.set(kStateVariable, Variant::i2(1));
  w.world.fail(SimOp::ReadValue, kStateVariable, 1);
  std::int64_t writes = w.world.callCount(SimOp::WriteValue);
  StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
  EXPECT_EQ(reports(w), std::vector<std::string>{"-2147467259@T.StatusAuswerten"});
  EXPECT_EQ(w.world.callCount(SimOp::WriteValue), writes + 1);
  EXPECT_EQ(plcState(w), 1);
}

TEST(StatusEvaluation, FailedWriteIsReportedAndRepeatedInTheNextPass) {
  ControlWorld w;
  OCR& c = w.init();
  c.Daten.Zustand = 2;
  w.world.fail(SimOp::WriteValue, kStateVariable, 1);
  StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
  EXPECT_EQ(reports(w), std::vector<std::string>{"-2147467259@T.StatusAuswerten"});
  // The old value moves on even though the write failed. The second call writes again only because
  // the PLC still reads 0.
  EXPECT_EQ(c.ZustandAlt, 1);
  EXPECT_EQ(plcState(w), 0);
  StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
  EXPECT_EQ(plcState(w), 1);
}

// A PLC that holds its state as text: the host's decimal separator decides
// whether it is the number the control wrote.
TEST(StatusEvaluation, StateAsTextIsReadWithTheHostsDecimalSeparator) {
  struct Case {
    RegionalSettings rs;
    const char16_t* text;
    bool rewritten;
  };
  // The control's value is 3, and 2.6 rounds to 3, so a readable text needs no write. The German
  // host cannot read the text with a point, which gives report 13 and a rewrite.
  for (const Case& k : {Case{RegionalSettings::english(), u"2.6", false}, Case{RegionalSettings::german(), u"2,6", false},
                        Case{RegionalSettings::german(), u"2.6", true}}) {
    ControlWorld w;
    w.host.setRegional(k.rs);
    OCR& c = w.init();
    c.ZustandAlt = 3;
    c.Daten.Zustand = 1;
    c.Daten.StationStatus = 1;
    w.world.plant().plc.set(kStateVariable, Variant::str(k.text));
    std::int64_t writes = w.world.callCount(SimOp::WriteValue);
    StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
    EXPECT_EQ(w.world.callCount(SimOp::WriteValue), writes + (k.rewritten ? 1 : 0)) << utf8(k.text);
    EXPECT_EQ(reports(w), k.rewritten ? std::vector<std::string>{"13@T.StatusAuswerten"} : std::vector<std::string>{})
        << utf8(k.text);
  }
}

struct StateRule {
  std::int16_t zustand;
  std::int16_t stationStatus;
  std::int16_t plc;
};

class PlcState : public ::testing::TestWithParam<StateRule> {};

TEST_P(PlcState, FirstRuleThatApplies) {
  ControlWorld w;
  OCR& c = w.init();
  c.Daten.Zustand = GetParam().zustand;
  c.Daten.StationStatus = GetParam().stationStatus;
  // No row expects -1, so the old value differs from the new one in every case and cannot suppress
  // the write.
  c.ZustandAlt = -1;
  StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
  EXPECT_EQ(c.ZustandNeu, GetParam().plc);
  EXPECT_EQ(plcState(w), GetParam().plc);
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

// The limits follow from 50 + status: 32717 gives exactly 32767, 32718 would give 32768 and is
// held at 32767, and -32768 gives -32718. Zustand 1 gives 3 only with status 1; with status 0 it
// gives 2.
INSTANTIATE_TEST_SUITE_P(Cases, PlcState,
                         ::testing::Values(StateRule{1, 1, 3}, StateRule{0, 1, 0}, StateRule{6, 1, 0},
                                           StateRule{2, 1, 1}, StateRule{3, 0, 4}, StateRule{4, 7, 57},
                                           StateRule{4, 32717, 32767}, StateRule{4, 32718, 32767},
                                           StateRule{4, -32768, -32718}, StateRule{5, 1, 5},
                                           StateRule{1, 0, 2}, StateRule{-1, 1, 2}));

TEST(StatusEvaluation, AfterTheTeardownThePlcKeepsZero) {
  ControlWorld w;
  OCR& c = w.init();
  bool value = true;
  c.Terminate(value);
  // Zustand 3 would normally give 4, so a PLC value of 0 shows that the evaluation no longer
  // writes its state after Terminate.
  c.Daten.Zustand = 3;
  StatusAuswerten(c.Daten, c.ZustandNeu, c.ZustandAlt, u"T");
  EXPECT_EQ(plcState(w), 0);
}

}  // namespace
}  // namespace kw::testing
