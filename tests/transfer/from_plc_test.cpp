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

const String kWriteStage = u"DataPLCtoVSX write Data M1_OCR_1\\OcrCodeTemplate 1";

TEST(TransferFromPlc, JoinsTheSixTextsIntoTwoBlocksAndWritesTheWholeTemplate) {
  TransferWorld w;
  // The third element is there to show that only elements 0 and 1 are replaced and the rest of the
  // array is written back as held.
  w.c.ServerVariablen(1).Wert = templateOf({u"old1", u"old2", u"keep"});
  w.offer({u"A1", u"A2", u"A3", u"", u"", u""});
  w.fromPlc();
  // Three empty texts still give two separators, so block 2 becomes CR LF CR LF and not an empty
  // string.
  const Variant joined = templateOf({u"A1\r\nA2\r\nA3", u"\r\n\r\n", u"keep"});
  EXPECT_EQ(w.server().get(kTemplate), joined);
  EXPECT_EQ(w.c.ServerVariablen(1).Wert, joined);
  EXPECT_EQ(w.plc().get(kSend), Variant::i2(0));
  // Six reads in order, one write by name with both index arguments, and
  // the flag cleared only after it.
  std::vector<std::string> expected = {"ReadValue " + q(kSend)};
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) expected.push_back("ReadValue " + q(plcText(b, l)));
  expected.push_back("ValueWithTimeout-put " + q(kTemplate) + " i2:12 " + joined.describe());
  expected.push_back("WriteValue " + q(kSend) + " i2:0");
  EXPECT_EQ(w.serverCalls(), expected);
  EXPECT_TRUE(w.reports().empty());
  EXPECT_EQ(w.c.Daten.Zustand, 1);
}

TEST(TransferFromPlc, KeepsBlanksAndEveryOtherCharacterOfTheTexts) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
  w.offer({u"  A1 ", u"\tA2", u"A3  ", u" ", u"B2\r\n", u" B3"});
  w.fromPlc();
  // Nothing is trimmed in this direction: the CR LF at the end of the second text stays and the
  // separator follows it, so two line breaks stand before B3.
  EXPECT_EQ(w.server().get(kTemplate), templateOf({u"  A1 \r\n\tA2\r\nA3  ", u" \r\nB2\r\n\r\n B3"}));
}

TEST(TransferFromPlc, NumbersAndNeverWrittenTextsAreTakenAsText) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
  w.offer({u"", u"", u"", u"", u"", u""});
  w.plc().set(plcText(1, 1), Variant::i2(42));
  // An erased variable joins as an empty text, just as the i2 42 joins as the text 42.
  w.plc().erase(plcText(2, 3));
  w.fromPlc();
  EXPECT_EQ(w.server().get(kTemplate), templateOf({u"42\r\n\r\n", u"\r\n\r\n"}));
}

// The flag is compared by value with true, which is -1 as a number: i2 -1 and i4 -1 are served, 1
// is not, and the text -1 is not converted.
TEST(TransferFromPlc, OnlyTheBooleanTrueCountsAsSendFlag) {
  struct Row {
    const char* name;
    Variant flag;
    bool served;
  } rows[] = {
      {"true", Variant::boolean(true), true}, {"i2 -1", Variant::i2(-1), true},
      {"i4 -1", Variant::i4(-1), true},       {"i2 1", Variant::i2(1), false},
      {"text -1", Variant::str(u"-1"), false}, {"false", Variant::boolean(false), false},
      {"empty", Variant(), false},
  };
  for (const Row& row : rows) {
    TransferWorld w;
    w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
    w.offer({u"A1", u"", u"", u"", u"", u""});
    w.plc().set(kSend, row.flag);
    w.fromPlc();
    EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutPut), row.served ? 1 : 0) << row.name;
    // Seven reads are the flag and the six texts; one read is the flag alone.
    EXPECT_EQ(w.world.callCount(SimOp::ReadValue), row.served ? 7 : 1) << row.name;
    EXPECT_EQ(w.plc().get(kSend), row.served ? Variant::i2(0) : row.flag) << row.name;
  }
}

TEST(TransferFromPlc, DoesNotEvenReadTheFlagUnlessZustandIsOne) {
  TransferWorld w;
  w.c.Daten.Zustand = 3;
  w.offer({u"A1", u"", u"", u"", u"", u""});
  w.fromPlc();
  EXPECT_TRUE(w.serverCalls().empty());
}

TEST(TransferFromPlc, SeenFlagIsADetailedLineAndLetsTheHostProcessMessagesOnce) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
  w.offer({u"A1", u"", u"", u"", u"", u""});
  // The difference is taken so that anything counted during setup does not matter.
  const auto before = w.host.messageProcessingCount();
  w.fromPlc();
  EXPECT_EQ(w.host.messageProcessingCount() - before, 1);
  EXPECT_EQ(w.c.Daten.KommZeile.AnzeigeText.substr(8), u" DataPLCtoVSX Data");
  EXPECT_NE(w.logText().find("; DataPLCtoVSX Data\r\n"), std::string::npos) << w.logText();
}

TEST(TransferFromPlc, FailedTemplateWriteLeavesTheSendFlagSetAndShowsErrorFive) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"old1", u"old2"});
  w.server().set(kTemplate, templateOf({u"old1", u"old2"}));
  w.offer({u"A1", u"A2", u"A3", u"B1", u"B2", u"B3"});
  // Only the put fails. The six reads before it succeed, so the failure comes after the texts were
  // joined.
  w.world.fail(SimOp::ValueWithTimeoutPut, 1);
  w.fromPlc();
  EXPECT_EQ(w.plc().get(kSend), Variant::boolean(true));
  EXPECT_EQ(w.c.Daten.FehlerZeile.Nummer, 5);
  EXPECT_EQ(w.c.Daten.FehlerZeile.Rohtext, u"$$$@Koppelwerk.Status.5$$$ " + kWriteStage);
  EXPECT_EQ(w.c.Daten.Zustand, 5);
  EXPECT_EQ(w.c.Daten.Schritt, 40);
  EXPECT_EQ(w.c.Daten.Zaehler, 0);
  EXPECT_EQ(w.server().get(kTemplate), templateOf({u"old1", u"old2"}));
  // The joined texts stay held; the next call takes them over again.
  EXPECT_EQ(w.c.ServerVariablen(1).Wert, templateOf({u"A1\r\nA2\r\nA3", u"B1\r\nB2\r\nB3"}));
  EXPECT_TRUE(w.reports().empty());
  EXPECT_EQ(w.writes(), 0);
}

// Every one of the six reads may fail: the texts of this call are then not
// all from the PLC, so no template goes to the server and the flag stays.
TEST(TransferFromPlc, FailedTextReadWritesNoTemplateAndLeavesTheSendFlagSet) {
  for (int i = 0; i < 6; ++i) {
    TransferWorld w;
    w.c.ServerVariablen(1).Wert = templateOf({u"old1", u"old2"});
    w.offer({u"A1", u"A2", u"A3", u"B1", u"B2", u"B3"});
    w.world.fail(SimOp::ReadValue, plcText(i / 3 + 1, i % 3 + 1), 1);
    w.fromPlc();
    EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutPut), 0) << i;
    EXPECT_EQ(w.plc().get(kSend), Variant::boolean(true)) << i;
    // The held template changes only once all six texts have been read, so a failure at the last
    // one leaves no half-joined blocks behind.
    EXPECT_EQ(w.c.ServerVariablen(1).Wert, templateOf({u"old1", u"old2"})) << i;
    ASSERT_EQ(w.reports().size(), 1u) << i;
    EXPECT_EQ(TransferWorld::location(w.reports()[0]), "OCR.Timer_Timer.SonderDatenPLCtoVSX DataPLCtoVSX Data");
    EXPECT_EQ(w.c.Daten.Zustand, 1);
  }
}

TEST(TransferFromPlc, FailedSendFlagReadEndsTheCall) {
  TransferWorld w;
  w.offer({u"A1", u"", u"", u"", u"", u""});
  w.world.fail(SimOp::ReadValue, kSend, 1);
  w.fromPlc();
  EXPECT_EQ(w.reports().size(), 1u);
  EXPECT_EQ(w.world.callCount(SimOp::ReadValue), 1);
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutPut), 0);
}

class HeldTemplateAtASend : public ::testing::TestWithParam<TemplateCase> {};

// Written back, such a template would replace the server's template with
// something that is not one; it stays held, and the flag stays set.
TEST_P(HeldTemplateAtASend, IsNotWrittenBack) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = GetParam().value;
  w.server().set(kTemplate, templateOf({u"s1", u"s2"}));
  w.offer({u"A1", u"", u"", u"", u"", u""});
  w.fromPlc();
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutPut), 0);
  EXPECT_EQ(w.server().get(kTemplate), templateOf({u"s1", u"s2"}));
  EXPECT_EQ(w.c.ServerVariablen(1).Wert, GetParam().value);
  EXPECT_EQ(w.plc().get(kSend), Variant::boolean(true));
  EXPECT_EQ(w.reports().size(), 1u);
  EXPECT_EQ(w.c.Daten.Zustand, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldTemplateAtASend,
                         ::testing::Values(TemplateCase{"NeverRead", Variant()}, TemplateCase{"NoArray", Variant::str(u"x")},
                                           TemplateCase{"TooShort", templateOf({u"a"})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferFromPlc, ResetWhileMessagesAreProcessedReadsAndWritesNothing) {
  TransferWorld w;
  w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
  w.offer({u"A1", u"", u"", u"", u"", u""});
  // The host runs this callback while it processes messages, which happens between the flag read
  // and the text reads. Zustand must therefore be tested again afterwards; the single ReadValue
  // counted below is the flag.
  w.host.onMessages([&] { w.c.Daten.Zustand = 0; });
  w.fromPlc();
  EXPECT_EQ(w.world.callCount(SimOp::ReadValue), 1);
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutPut), 0);
  EXPECT_EQ(w.plc().get(kSend), Variant::boolean(true));
}

TEST(TransferFromPlc, NoDataAccessObjectIsAFailedWrite) {
  TransferWorld w;
  // The PLC flag and texts are still read without this object. Only the write of the template
  // fails, with the same error line as a failing put.
  w.dataAccess.reset();
  w.c.ServerVariablen(1).Wert = templateOf({u"", u""});
  w.offer({u"A1", u"", u"", u"", u"", u""});
  w.fromPlc();
  EXPECT_EQ(w.c.Daten.FehlerZeile.Rohtext, u"$$$@Koppelwerk.Status.5$$$ " + kWriteStage);
  EXPECT_EQ(w.c.Daten.Zustand, 5);
  EXPECT_EQ(w.plc().get(kSend), Variant::boolean(true));
  EXPECT_TRUE(w.reports().empty());
}

// Send and request in one tick of the cycle: the texts go to the server
// first, and the request is answered with the template the server then holds.
TEST(TransferBothWays, SendAndRequestAreServedInOneTick) {
  TransferWorld w;
  w.c.Daten.AlleSenden = kTrue;
  w.server().set(kTemplate, templateOf({u"s1", u"s2"}));
  w.offer({u"A1", u"A2", u"A3 x\r\ny", u"B1", u"", u""});
  w.plc().set(kRead, Variant::boolean(true));
  // What step 30 does while AlleSenden is set.
  w.toPlc();
  w.c.Daten.AlleSenden = kFalse;
  // The request has to wait although it is set: toPlc leaves it alone as long as the send flag is
  // true.
  EXPECT_EQ(w.writes(), 0);
  // fromPlc must run first: it clears the send flag, which lets toPlc serve the request from the
  // template just written.
  w.fromPlc();
  w.toPlc();
  EXPECT_EQ(w.plc().get(kSend), Variant::i2(0));
  EXPECT_EQ(w.plc().get(kRead), Variant::i2(0));
  EXPECT_EQ(w.server().get(kTemplate), templateOf({u"A1\r\nA2\r\nA3 x\r\ny", u"B1\r\n\r\n"}));
  EXPECT_EQ(w.plc().get(plcText(1, 3)), Variant::str(u"A3 x\r\ny"));
  EXPECT_EQ(w.plc().get(plcText(2, 1)), Variant::str(u"B1"));
  EXPECT_EQ(w.world.callCount(SimOp::ValueWithTimeoutGet), 2);
  EXPECT_TRUE(w.reports().empty());
}

}  // namespace
}  // namespace kw
