/*
 * Exercises toPlc, which carries the template from the server to the PLC. While AlleSenden is set
 * it first reads the template and checks its shape. It then reads the send flag and the read flag;
 * a request counts if the first equals false and the second true. For a request in Zustand 1 it
 * reads the template afresh into ServerVariablen(1), cuts elements 0 and 1 into three lines each,
 * writes the six texts and clears the request last. A failed template read leads to Zustand 5 and
 * Schritt 40, while other failures are reported and leave the cycle where it is.
 */
#include <gtest/gtest.h>

#include "transfer/transfer_world.h"

namespace kw {
namespace {

using testing::kRead;
using testing::kSend;
using testing::kTemplate;
using testing::plcText;
using testing::q;
using testing::TemplateCase;
using testing::templateOf;
using testing::TransferWorld;

struct CutCase {
  const char* name;
  String block;
  String line1, line2, line3;
};

class BlockCut : public ::testing::TestWithParam<CutCase> {};

// Each block is cut on its own: the row's block stands in both elements,
// once as block 1 and once as block 2.
TEST_P(BlockCut, GivesThreeLines) {
  const CutCase& k = GetParam();
  TransferWorld w;
  w.server().set(kTemplate, templateOf({k.block, k.block}));
  w.request();
  w.toPlc();
  for (int b = 1; b <= 2; ++b) {
    EXPECT_EQ(w.plc().get(plcText(b, 1)), Variant::str(k.line1)) << "block " << b;
    EXPECT_EQ(w.plc().get(plcText(b, 2)), Variant::str(k.line2)) << "block " << b;
    EXPECT_EQ(w.plc().get(plcText(b, 3)), Variant::str(k.line3)) << "block " << b;
  }
  EXPECT_EQ(w.plc().get(kRead), Variant::i2(0));
  // Still the Boolean false: toPlc clears the request with an i2 0 but does not write the send
  // flag.
  EXPECT_EQ(w.plc().get(kSend), Variant::boolean(false));
  EXPECT_TRUE(w.reports().empty());
}

// OnlyBlanksTrimmed, traced: the part before the CR LF loses its outer spaces and keeps its tabs.
// The rest starts with a lone LF, which neither separates nor is trimmed, and loses just the space
// after its final CR. In LineThreeTrimmedAtItsEnds the third line keeps the space between c and
// the CR LF, because trimming touches the ends of the whole rest and not each line inside it.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockCut,
    ::testing::Values(CutCase{"FourLines", u"a\r\nb\r\nc\r\nd", u"a", u"b", u"c\r\nd"},
                      CutCase{"BlanksAroundX", u"  x  ", u"x", u"", u""},
                      CutCase{"Empty", u"", u"", u"", u""},
                      CutCase{"TwoLines", u"a\r\nb", u"a", u"b", u""},
                      CutCase{"TrailingCrLf", u"a\r\nb\r\nc\r\n", u"a", u"b", u"c\r\n"},
                      CutCase{"OnlyBlanksTrimmed", u" \tx\t \r\n\n y\r ", u"\tx\t", u"\n y\r", u""},
                      CutCase{"LineThreeTrimmedAtItsEnds", u" a \r\n b \r\n c \r\n d ", u"a", u"b", u"c \r\n d"},
                      CutCase{"EmptyLinesBetween", u"\r\n\r\n", u"", u"", u""},
                      CutCase{"LoneCrAndLf", u"a\rb\nc", u"a\rb\nc", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferToPlc, WritesAllSixTextsInOrderThenClearsTheRequest) {
  TransferWorld w;
  w.server().set(kTemplate, templateOf({u"", u""}));
  w.request();
  w.toPlc();
  // The template is read only after both flags, and the request is cleared last, so that the PLC
  // sees it drop when all six texts are in place.
  std::vector<std::string> expected = {
      "ReadValue " + q(kSend),
      "ReadValue " + q(kRead),
      "ValueWithTimeout-get " + q(kTemplate) + " i4:12",
  };
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) expected.push_back("WriteValue " + q(plcText(b, l)) + " \"\"");
  expected.push_back("WriteValue " + q(kRead) + " i2:0");
  EXPECT_EQ(w.serverCalls(), expected);
}

TEST(TransferToPlc, BuildsTheNamesFromTheMachineOnEveryCall) {
  TransferWorld w;
  w.server().set(kTemplate, templateOf({u"p", u"q"}));
  // Machine and number go into the flag and text names alike, the minus sign as it stands: -2
  // gives read-2. The template is still found under kTemplate, so its name does not depend on
  // these two.
  w.c.MaschinenBezeichnung = u"L1";
  w.c.Nummer = -2;
  w.plc().set(u"Ch-1.L1_T_OCR<.mL1_ocr_send-2>", Variant::boolean(false));
  w.plc().set(u"Ch-1.L1_T_OCR<.mL1_ocr_read-2>", Variant::boolean(true));
  w.toPlc();
  EXPECT_EQ(w.plc().get(u"Ch-1.L1_T_OCR<.mL1_ocr_text-2_11>"), Variant::str(u"p"));
  EXPECT_EQ(w.plc().get(u"Ch-1.L1_T_OCR<.mL1_ocr_text-2_21>"), Variant::str(u"q"));
  EXPECT_EQ(w.plc().get(u"Ch-1.L1_T_OCR<.mL1_ocr_read-2>"), Variant::i2(0));
}

TEST(TransferToPlc, WithoutARequestNothingIsReadOrWritten) {
  struct Row {
    Variant send, read;
  } rows[] = {
      {Variant::boolean(true), Variant::boolean(true)},   // the send belongs to the other transfer
      {Variant::boolean(false), Variant::boolean(false)},
      {Variant::boolean(false), Variant::i2(1)},          // 1 is not true
      {Variant(), Variant::boolean(true)},                // empty equals false: a request
      {Variant::str(u"0"), Variant::boolean(true)},       // a text is never false
  };
  // Parallel to rows by index, so a new row needs its entry here too. Only the row with index 3 is
  // served.
  const bool served[] = {false, false, false, true, false};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    TransferWorld w;
    w.server().set(kTemplate, templateOf({u"a", u"b"}));
    w.plc().set(kSend, rows[i].send);
    w.plc().set(kRead, rows[i].read);
    w.toPlc();
    EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutGet), served[i] ? 1 : 0) << "row " << i;
    EXPECT_EQ(w.writes(), served[i] ? 7 : 0) << "row " << i;
  }
}

TEST(TransferToPlc, SendAllPassReadsAndChecksWithoutWritingToThePlc) {
  TransferWorld w;
  w.c.Daten.AlleSenden = kTrue;
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.toPlc();
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutGet), 1);
  // The pass fills the held template, so a later send has an array to put its texts into.
  EXPECT_EQ(w.c.ServerVariablen(1).Wert, templateOf({u"a", u"b"}));
  EXPECT_EQ(w.writes(), 0);
  EXPECT_TRUE(w.reports().empty());
  EXPECT_EQ(w.c.Daten.AlleSenden, kTrue);  // the cycle clears it
  EXPECT_EQ(w.c.Daten.KommZeile.Rohtext.substr(8), u" DataVSXtoPLC Init Data");
}

TEST(TransferToPlc, BothFlagsSetWhileSendingAllDoesNothingBeyondTheSendAllBlock) {
  TransferWorld w;
  w.c.Daten.AlleSenden = kTrue;
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.plc().set(kSend, Variant::boolean(true));
  w.plc().set(kRead, Variant::boolean(true));
  w.toPlc();
  // The template read of the send-all block comes before the flags. The send flag then ends the
  // call, so the read flag is not even looked at.
  EXPECT_EQ(w.serverCalls(), (std::vector<std::string>{"ValueWithTimeout-get " + q(kTemplate) + " i4:12",
                                                       "ReadValue " + q(kSend)}));
}

class WrongShape : public ::testing::TestWithParam<TemplateCase> {};

// Upper bound 0, no array at all, nothing on the server: each is error 1 of
// the send-all pass, with " wrong dimension" at the end of the location.
TEST_P(WrongShape, IsErrorOneInTheSendAllPass) {
  TransferWorld w;
  w.c.Daten.AlleSenden = kTrue;
  // An empty value stands for a variable the server does not have, so nothing is set.
  if (!GetParam().value.isEmpty()) w.server().set(kTemplate, GetParam().value);
  w.toPlc();
  ASSERT_EQ(w.reports().size(), 1u);
  const auto& r = w.reports()[0];
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(r.source, u"KW_OCR");
  EXPECT_FALSE(r.description.empty());
  EXPECT_EQ(TransferWorld::location(r),
            "OCR.Timer_Timer.SonderDatenVSXtoPLC DataVSXtoPLC read 'A' Data M1_OCR_1\\OcrCodeTemplate 1 wrong "
            "dimension");
  // The call goes on to both flags, and the cycle with it.
  EXPECT_EQ(w.world.callCount(SimOp::ReadValue), 2);
  // A wrong shape is only reported; unlike a failed read it does not move the cycle to state 5.
  EXPECT_EQ(w.c.Daten.Zustand, 1);
  EXPECT_EQ(w.c.Daten.Schritt, 30);
}

// An upper bound of 0 means a single element, so there is no block 2; the other rows are not
// arrays and have no bounds to check.
INSTANTIATE_TEST_SUITE_P(Table, WrongShape,
                         ::testing::Values(TemplateCase{"UpperBoundZero", templateOf({u"only one"})},
                                           TemplateCase{"NoArray", Variant::str(u"a\r\nb")},
                                           TemplateCase{"Number", Variant::i2(7)},
                                           TemplateCase{"NeverSet", Variant()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferToPlc, RequestWhileZustandIsNotOneLogsLineBAndChangesNothingInThePlc) {
  TransferWorld w;
  // Outside state 1 the flags are still read and the request is logged, but no template is fetched
  // and nothing is written. fromPlc differs: it does not even read its flag then.
  w.c.Daten.Zustand = 5;
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.request();
  w.toPlc();
  const String lineB = u"DataVSXtoPLC read 'B' Data M1_OCR_1\\OcrCodeTemplate 1";
  EXPECT_EQ(w.c.Daten.KommZeile.AnzeigeText.substr(9), lineB);
  EXPECT_NE(w.logText().find("; " + utf8(lineB) + "\r\n"), std::string::npos) << w.logText();
  EXPECT_EQ(w.writes(), 0);
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutGet), 0);
  EXPECT_EQ(w.plc().get(kRead), Variant::boolean(true));
}

TEST(TransferToPlc, RequestLineIsADetailedLine) {
  TransferWorld w;
  // Level 1 keeps the 'B' line out of the log file; the transfer itself runs as usual.
  w.c.Daten.LogfileLevel = 1;
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.request();
  w.toPlc();
  EXPECT_EQ(w.logText().find("read 'B'"), std::string::npos) << w.logText();
  EXPECT_EQ(w.plc().get(kRead), Variant::i2(0));
}

// A failed read in the send-all block: error line 5 with stage A, state 5,
// step 40; no shape report; a pending request is seen but not served.
TEST(TransferToPlc, FailedSendAllReadGoesToTheWaitingStep) {
  TransferWorld w;
  w.c.Daten.AlleSenden = kTrue;
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.request();
  // Only one failure is armed, so a second read for the request could succeed. It is not tried,
  // because the first failure has already set Zustand to 5.
  w.world.fail(SimOp::ValueWithTimeoutGet, 1);
  w.toPlc();
  EXPECT_EQ(w.c.Daten.FehlerZeile.Nummer, 5);
  EXPECT_EQ(w.c.Daten.FehlerZeile.Rohtext,
            u"$$$@Koppelwerk.Status.5$$$ DataVSXtoPLC read 'A' Data M1_OCR_1\\OcrCodeTemplate 1");
  EXPECT_EQ(w.c.Daten.Zustand, 5);
  EXPECT_EQ(w.c.Daten.Schritt, 40);
  EXPECT_EQ(w.c.Daten.Zaehler, 0);
  EXPECT_TRUE(w.reports().empty());
  EXPECT_TRUE(w.c.ServerVariablen(1).Wert.isEmpty());
  EXPECT_NE(w.c.Daten.KommZeile.Rohtext.find(u"read 'B'"), String::npos);
  EXPECT_EQ(w.writes(), 0);
  EXPECT_EQ(w.plc().get(kRead), Variant::boolean(true));
}

// The held template must not reach the PLC for a request whose own read
// failed: the PLC would take stale texts while its request stays unserved.
TEST(TransferToPlc, FailedReadAtARequestWritesNothingAndLeavesTheRequestSet) {
  // Runs with and without an older held template, since only the first case has stale texts that
  // could reach the PLC.
  for (bool everRead : {true, false}) {
    TransferWorld w;
    if (everRead) w.c.ServerVariablen(1).Wert = templateOf({u"old1", u"old2"});
    w.server().set(kTemplate, templateOf({u"new1", u"new2"}));
    w.plc().set(plcText(1, 1), Variant::str(u"PLC's own"));
    w.request();
    w.world.fail(SimOp::ValueWithTimeoutGet, 1);
    w.toPlc();
    EXPECT_EQ(w.writes(), 0) << everRead;
    EXPECT_EQ(w.plc().get(plcText(1, 1)), Variant::str(u"PLC's own")) << everRead;
    EXPECT_EQ(w.plc().get(kRead), Variant::boolean(true)) << everRead;
    EXPECT_EQ(w.c.Daten.FehlerZeile.Rohtext,
              u"$$$@Koppelwerk.Status.5$$$ DataVSXtoPLC read 'B' Data M1_OCR_1\\OcrCodeTemplate 1");
    EXPECT_EQ(w.c.Daten.Zustand, 5);
    EXPECT_EQ(w.c.Daten.Schritt, 40);
    EXPECT_EQ(w.c.Daten.Zaehler, 0);
    EXPECT_TRUE(w.reports().empty()) << everRead;
  }
}

// A flag that cannot be read is reported and ends the call: no template
// read, no PLC text overwritten, the request left as it is.
TEST(TransferToPlc, FailedFlagReadEndsTheCallAfterItsReport) {
  for (const String& failing : {kSend, kRead}) {
    TransferWorld w;
    w.server().set(kTemplate, templateOf({u"a", u"b"}));
    w.plc().set(plcText(2, 1), Variant::str(u"offered"));
    w.request();
    w.world.fail(SimOp::ReadValue, failing, 1);
    w.toPlc();
    ASSERT_EQ(w.reports().size(), 1u) << utf8(failing);
    // No stage has been set yet when the flags are read, so the location ends in a blank.
    EXPECT_EQ(TransferWorld::location(w.reports()[0]), "OCR.Timer_Timer.SonderDatenVSXtoPLC ");
    EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutGet), 0) << utf8(failing);
    EXPECT_EQ(w.writes(), 0) << utf8(failing);
    EXPECT_EQ(w.plc().get(plcText(2, 1)), Variant::str(u"offered"));
    EXPECT_EQ(w.c.Daten.Zustand, 1);
  }
}

class HeldTemplateAtARequest : public ::testing::TestWithParam<TemplateCase> {};

// At a request, a template without element 0 or 1 is reported once and
// writes nothing; the cycle goes on undisturbed.
TEST_P(HeldTemplateAtARequest, EndsTheCallAndWritesNothing) {
  TransferWorld w;
  if (!GetParam().value.isEmpty()) w.server().set(kTemplate, GetParam().value);
  w.request();
  w.toPlc();
  EXPECT_EQ(w.writes(), 0);
  EXPECT_EQ(w.plc().get(kRead), Variant::boolean(true));
  ASSERT_EQ(w.reports().size(), 1u);
  EXPECT_EQ(TransferWorld::location(w.reports()[0]),
            "OCR.Timer_Timer.SonderDatenVSXtoPLC DataVSXtoPLC read 'C' Data M1_OCR_1\\OcrCodeTemplate 1");
  EXPECT_EQ(w.c.Daten.Zustand, 1);
  EXPECT_EQ(w.c.Daten.Schritt, 30);
}

// BlockIsAnArray has two elements and would pass a check of the upper bound alone; it fails
// because element 0 is itself an array. The usable text in element 1 is not written either, as the
// call ends there.
INSTANTIATE_TEST_SUITE_P(Table, HeldTemplateAtARequest,
                         ::testing::Values(TemplateCase{"NeverSet", Variant()}, TemplateCase{"NoArray", Variant::str(u"x")},
                                           TemplateCase{"TooShort", templateOf({u"a"})},
                                           TemplateCase{"BlockIsAnArray", Variant::array({templateOf({u"a"}), Variant::str(u"b")})}),
                         [](const auto& info) { return std::string(info.param.name); });

// The others are still written, but the request stays set: the PLC must not
// take a template with a stale line as served. The next call writes again.
TEST(TransferToPlc, FailedTextWriteIsReportedWithTheStageAndLeavesTheRequestSet) {
  TransferWorld w;
  w.server().set(kTemplate, templateOf({u"a", u"p\r\n q "}));
  w.request();
  w.world.fail(SimOp::WriteValue, plcText(2, 2), 1);
  w.toPlc();
  ASSERT_EQ(w.reports().size(), 1u);
  // Stage E of block 2: element 1, the rest " q " of 3 characters, line 2.
  EXPECT_EQ(TransferWorld::location(w.reports()[0]),
            "OCR.Timer_Timer.SonderDatenVSXtoPLC DataVSXtoPLC read 'E' Data M1_OCR_1\\OcrCodeTemplate 1:1# q # 3 2");
  EXPECT_EQ(w.plc().get(plcText(2, 1)), Variant::str(u"p"));
  EXPECT_FALSE(w.plc().has(plcText(2, 2)));
  EXPECT_EQ(w.plc().get(plcText(2, 3)), Variant::str(u""));
  EXPECT_EQ(w.plc().get(kRead), Variant::boolean(true));
  EXPECT_EQ(w.c.Daten.Zustand, 1);

  // The one armed failure is used up and the request is still set, so this call serves it from the
  // start: it writes the missing line and then clears the request. The report count stays at 1.
  w.toPlc();
  EXPECT_EQ(w.plc().get(plcText(2, 2)), Variant::str(u"q"));
  EXPECT_EQ(w.plc().get(kRead), Variant::i2(0));
  EXPECT_EQ(w.reports().size(), 1u);
}

TEST(TransferToPlc, CutStageNamesTheRestAndTheLine) {
  TransferWorld w;
  w.server().set(kTemplate, templateOf({u"a\r\nbc", u"z"}));
  w.request();
  // The first write of block 1 fails: the stage is E of block 1.
  w.world.fail(SimOp::WriteValue, plcText(1, 1), 1);
  w.toPlc();
  ASSERT_EQ(w.reports().size(), 1u);
  EXPECT_EQ(TransferWorld::location(w.reports()[0]),
            "OCR.Timer_Timer.SonderDatenVSXtoPLC DataVSXtoPLC read 'E' Data M1_OCR_1\\OcrCodeTemplate 1:0#bc# 2 2");
}

TEST(TransferToPlc, NoDataAccessObjectIsAFailedRead) {
  TransferWorld w;
  w.dataAccess.reset();
  w.server().set(kTemplate, templateOf({u"a", u"b"}));
  w.request();
  w.toPlc();
  EXPECT_EQ(w.c.Daten.FehlerZeile.Nummer, 5);
  EXPECT_EQ(w.c.Daten.Zustand, 5);
  EXPECT_EQ(w.writes(), 0);
  EXPECT_TRUE(w.reports().empty());
}

TEST(TransferToPlc, ReadReplacesTheHeldTemplate) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"old1", u"old2"});
  w.server().set(kTemplate, templateOf({u"n1", u"n2", u"n3"}));
  w.request();
  w.toPlc();
  // The whole array is taken over, the third element included, while the PLC texts come from
  // elements 0 and 1.
  EXPECT_EQ(w.c.ServerVariablen(1).Wert, templateOf({u"n1", u"n2", u"n3"}));
  EXPECT_EQ(w.plc().get(plcText(1, 1)), Variant::str(u"n1"));
  EXPECT_EQ(w.plc().get(plcText(2, 1)), Variant::str(u"n2"));
}

}  // namespace
}  // namespace kw
