/*
 * Checks the functions that build the control's names from the machine name and number, by
 * comparing their results with literal strings. No control or host is involved: each call depends
 * on its arguments alone. The table covers station, PLC variable and log file for the same input,
 * and the single tests add the replaced characters, the transfer names, the template and the
 * report title.
 */
#include "control/names.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

struct NameCase {
  const char16_t* mb;
  std::int16_t nr;
  const char16_t* station;
  const char16_t* zustand;
  const char16_t* log;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, FollowTheMachineNameAndNumber) {
  const NameCase& c = GetParam();
  EXPECT_EQ(stationName(c.mb, c.nr), c.station);
  EXPECT_EQ(plcVariableName(c.mb, u"_ocr_zustand", c.nr), c.zustand);
  EXPECT_EQ(logFileName(u"L", u"OCR", c.mb, c.nr), c.log);
}

// Empty parts are not left out: with no name and number 0 the separators remain, as in _OCR_0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        NameCase{u"M1", 1, u"M1_OCR_1", u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>", u"L\\OCR-M1_1.log"},
        NameCase{u"Pack", 7, u"Pack_OCR_7", u"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>", u"L\\OCR-Pack_7.log"},
        NameCase{u"M1", -2, u"M1_OCR_-2", u"Ch-1.M1_T_OCR<.mM1_ocr_zustand-2>", u"L\\OCR-M1_-2.log"},
        // Neither trimmed nor validated on the PLC and the server; only the
        // file name loses what would name another folder.
        NameCase{u" a\\b ", 3, u" a\\b _OCR_3", u"Ch-1. a\\b _T_OCR<.m a\\b _ocr_zustand3>",
                 u"L\\OCR- a_b _3.log"},
        NameCase{u"", 0, u"_OCR_0", u"Ch-1._T_OCR<.m_ocr_zustand0>", u"L\\OCR-_0.log"}));

// Each forbidden or control character becomes one underscore, so the length stays the same. Dots
// remain, but without a separator they are merely part of the file name.
TEST(LogFileName, NoMachineNameLeadsOutOfTheLogFolder) {
  EXPECT_EQ(logFileName(u"C:\\Logs", u"OCR", u"..\\x", 1), u"C:\\Logs\\OCR-.._x_1.log");
  EXPECT_EQ(logFileName(u"C:\\Logs", u"OCR", u"../../etc/x", 1), u"C:\\Logs\\OCR-.._.._etc_x_1.log");
  EXPECT_EQ(fileNamePart(u"a:b*c?d\"e<f>g|h/i\\j"), u"a_b_c_d_e_f_g_h_i_j");
  // The NUL is appended on its own, since a literal read through a pointer would end there.
  EXPECT_EQ(fileNamePart(String(u"a\tb\nc\x7f") + u'\0'), u"a_b_c__");
  EXPECT_EQ(fileNamePart(u"Maschine Ä-1.2"), u"Maschine Ä-1.2");
}

TEST(LogFileName, FolderWithTrailingBackslashGivesADoubledOne) {
  EXPECT_EQ(logFileName(u"L\\", u"OCR", u"M1", 1), u"L\\\\OCR-M1_1.log");
}

// The last argument may be a text such as 1_23 or a plain number.
TEST(PlcVariableName, TakesWordAndSuffixForTheTransferNames) {
  EXPECT_EQ(plcVariableName(u"M1", u"_ocr_text", u"1_23"), u"Ch-1.M1_T_OCR<.mM1_ocr_text1_23>");
  EXPECT_EQ(plcVariableName(u"M1", u"_ocr_send", 12), u"Ch-1.M1_T_OCR<.mM1_ocr_send12>");
}

TEST(OtherNames, TemplateAndReportTitle) {
  EXPECT_EQ(templateVariableName(u"M1_OCR_1"), u"M1_OCR_1\\OcrCodeTemplate");
  EXPECT_EQ(reportTitle(1), u"Koppelwerk - OCR 1");
  EXPECT_EQ(reportTitle(-2), u"Koppelwerk - OCR -2");
}

}  // namespace
}  // namespace kw
