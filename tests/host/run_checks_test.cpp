// The checks behind the view's warning line: handshake values that the
// control cannot take as meant, a map for another machine, a language
// without texts.
#include "host/run_checks.h"

#include <gtest/gtest.h>

#include "modbus/plc_map.h"
#include "transfer/plc_names.h"

namespace kw::live {
namespace {

EditNames m1() {
  EditNames n;
  n.sendFlag = plcSendFlagName(u"M1", 1);
  n.readRequest = plcReadRequestName(u"M1", 1);
  for (int i = 0; i < 6; ++i) n.texts[static_cast<std::size_t>(i)] = plcTextName(u"M1", 1, i / 3 + 1, i % 3 + 1);
  return n;
}

// Tries each value first as the send flag, then as the read request. Both warnings name the
// variable and its value, but the send flag's goes on to say that read requests are held up.
TEST(HandshakeWarnings, NameTheFlagAndItsValueWhenItIsNeitherTrueNorFalse) {
  const std::string ignored = " is neither true nor false: the control ignores it";
  const std::string noRead = "; no read request is served while it stands";
  struct Case {
    Variant value;
    bool warned;
  };
  // An INT handshake word writes 1 for true; only -1 and the Boolean are true, only 0, false and empty false.
  const Case cases[] = {{Variant::i2(1), true},         {Variant::i2(2), true},         {Variant::str(u"1"), true},
                        {Variant::boolean(true), false}, {Variant::i2(-1), false},      {Variant(), false},
                        {Variant::i2(0), false},         {Variant::r8(-1.5), true},     {Variant::array({Variant::i2(-1)}), true}};
  for (const Case& c : cases) {
    Handshake send;
    // Just this one field is set, so the expected list has one warning at most, and the fields
    // left unset must add none.
    send.sendFlag = c.value;
    std::vector<std::string> expected;
    if (c.warned) expected = {"Ch-1.M1_T_OCR<.mM1_ocr_send1> = " + c.value.describe() + ignored + noRead};
    EXPECT_EQ(handshakeWarnings(m1(), send), expected) << c.value.describe();

    Handshake read;
    // The same value in the other field gives the warning without the part about read requests.
    read.readRequest = c.value;
    expected.clear();
    if (c.warned) expected = {"Ch-1.M1_T_OCR<.mM1_ocr_read1> = " + c.value.describe() + ignored};
    EXPECT_EQ(handshakeWarnings(m1(), read), expected) << c.value.describe();
  }
  // Not read (a failed read of a real PLC): nothing to say.
  EXPECT_TRUE(handshakeWarnings(m1(), Handshake{}).empty());
}

TEST(HandshakeWarnings, ATextWithCrOrLfChangesTheTemplatesLines) {
  Handshake h;
  h.sendFlag = Variant::i2(2);
  // Index 0 is text 1.1 and index 5 is text 2.3. CR and LF together give one warning, a lone LF is
  // enough for one, and the plain text between them gives none.
  h.texts[0] = Variant::str(u"a\r\nb");
  h.texts[1] = Variant::str(u"plain");
  h.texts[5] = Variant::str(u"x\n");
  std::vector<std::string> w = handshakeWarnings(m1(), h);
  ASSERT_EQ(w.size(), 3u);
  // The send flag first: it stops everything else.
  EXPECT_EQ(w[0].rfind("Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:2", 0), 0u) << w[0];
  EXPECT_EQ(w[1], "Ch-1.M1_T_OCR<.mM1_ocr_text1_11> holds CR or LF: the next send changes the template's lines");
  EXPECT_EQ(w[2], "Ch-1.M1_T_OCR<.mM1_ocr_text1_23> holds CR or LF: the next send changes the template's lines");
}

// The map holds the same nine variables under machine 2's names. A lookup that ignored the machine
// number would find them and report nothing.
TEST(MissingNames, AMapForMachine2LacksEveryVariableOfMachine1) {
  modbus::Map m2, m1Partial;
  std::string text = utf8(plcVariableName(u"M1", u"_ocr_zustand", 2)) + " = hr 100 int16\n" +
                     utf8(plcSendFlagName(u"M1", 2)) + " = coil 100 bool\n" + utf8(plcReadRequestName(u"M1", 2)) +
                     " = coil 101 bool\n";
  for (int i = 0; i < 6; ++i)
    text += utf8(plcTextName(u"M1", 2, i / 3 + 1, i % 3 + 1)) + " = hr " + std::to_string(101 + 10 * i) + " string 10\n";
  // parseMap gives back something that tests true when it refuses the text, so false means the map
  // was accepted. Coil 101 and hr 101 both occur in it without a clash.
  ASSERT_FALSE(modbus::parseMap(text, m2));
  const String state = plcVariableName(u"M1", u"_ocr_zustand", 1);
  std::vector<std::string> missing = missingNames(m2, state, m1());
  // One state, two flags and six texts. They are reported in that order, so text index i stands at
  // 3 + i and text 2.3 at 8.
  ASSERT_EQ(missing.size(), 9u);
  EXPECT_EQ(missing[0], "the state Ch-1.M1_T_OCR<.mM1_ocr_zustand1>");
  EXPECT_EQ(missing[1], "the send flag Ch-1.M1_T_OCR<.mM1_ocr_send1>");
  EXPECT_EQ(missing[2], "the read request Ch-1.M1_T_OCR<.mM1_ocr_read1>");
  EXPECT_EQ(missing[8], "text 2.3 Ch-1.M1_T_OCR<.mM1_ocr_text1_23>");

  // Only the state missing.
  std::string partial = "Ch-1.M1_T_OCR<.mM1_ocr_send1> = coil 0 bool\nCh-1.M1_T_OCR<.mM1_ocr_read1> = hr 0 bool\n";
  // The texts take hr 1 to 6, following hr 0 of the read request.
  for (int i = 0; i < 6; ++i) partial += utf8(m1().texts[static_cast<std::size_t>(i)]) + " = hr " + std::to_string(1 + i) + " string 1\n";
  ASSERT_FALSE(modbus::parseMap(partial, m1Partial));
  EXPECT_EQ(missingNames(m1Partial, state, m1()), std::vector<std::string>{"the state " + utf8(state)});
}

// There is no warning when the language is in the list. The last argument picks the wording, false
// for the embedded texts and true for others. The list is joined with commas and a final "and".
TEST(LanguageWarning, NamesTheLanguagesThatHaveTexts) {
  EXPECT_FALSE(languageWarning(2, {1, 2}, false));
  EXPECT_EQ(languageWarning(3, {1, 2}, false), "language 3 has no texts: the embedded texts have languages 1 and 2 only");
  EXPECT_EQ(languageWarning(4, {1, 2, 5}, true), "language 4 has no texts: the texts have languages 1, 2 and 5");
  EXPECT_FALSE(languageWarning(5, {1, 2, 5}, true));
}

}  // namespace
}  // namespace kw::live
