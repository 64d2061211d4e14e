// The INI routines as the control calls them: results as 16-bit values, the
// not-found message, the Boolean reading, SaveIni's text by type.
#include "support/ini.h"

#include <gtest/gtest.h>

#include "tests/support/ini_fixture.h"

namespace kw {
namespace {

using testing::IniTest;

// Runs the three Load routines and SaveIni on INI text placed with put(), and watches the return
// value, the file's text and host.messageBoxes(). The fifth argument of a Load routine is the
// message flag: the tables show a box for -1 and none for 0 or 1. Tests on Ini start from the
// sample file below, while those on IniTest place what they need themselves. The last test swaps
// the host's profile for one that raises, so that each routine's guard shows up in errors.reports.
class Ini : public IniTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so the sample is written afresh and an
  // entry saved by one test is not seen by the next.
  Ini() { put("KW_OCR.ini", kFile); }
  // The numbers sit around the 16-bit limits: 65535 and -1 share the low bits 0xFFFF, and 70000
  // does not fit. "Empty" separates an entry without a value from an entry that is missing.
  static constexpr char kFile[] =
      "[General]\r\n"
      "LogfileSize=300\r\n"
      "Word=abc\r\n"
      "Max=65535\r\n"
      "Minus=-1\r\n"
      "Big=70000\r\n"
      "LogfilePath=C:\\Logs\r\n"
      "Empty=\r\n";
  const String file = name("KW_OCR.ini");
  // The section is fixed to [General], so a test that asks for another section has to spell its
  // text out.
  String notFound(const String& key) {
    return u"File '" + file + u"' or Section [General] or Entry '" + key + u"' not found";
  }
};

// The result is the low 16 bits read as a signed number. A missing key, section or file gives the
// same -1, and with the message flag 0 even these stay silent.
TEST_F(Ini, IntegerIsTheSixteenBitResultWithMinusOneForMissing) {
  EXPECT_EQ(LoadIniInteger(u"General", u"LogfileSize", file, 0, 0, env), 300);
  // An entry without a leading number is 0, which keeps it apart from the -1 of a missing one.
  EXPECT_EQ(LoadIniInteger(u"General", u"Word", file, 0, 0, env), 0);
  EXPECT_EQ(LoadIniInteger(u"General", u"Nothing", file, 0, 0, env), -1);
  EXPECT_EQ(LoadIniInteger(u"Nowhere", u"LogfileSize", file, 0, 0, env), -1);
  EXPECT_EQ(LoadIniInteger(u"General", u"LogfileSize", name("none.ini"), 0, 0, env), -1);
  // Indistinguishable from a missing entry.
  EXPECT_EQ(LoadIniInteger(u"General", u"Max", file, 0, 0, env), -1);
  EXPECT_EQ(LoadIniInteger(u"General", u"Minus", file, 0, 0, env), -1);
  // 70000 is 0x11170; the low 16 bits are 0x1170, which is 4464.
  EXPECT_EQ(LoadIniInteger(u"General", u"Big", file, 0, 0, env), 70000 - 65536);
  EXPECT_TRUE(host.messageBoxes().empty());
}

// The limit of 254 is what a buffer size of 255 leaves after the terminator, so the 300 characters
// below lose their last 46.
TEST_F(Ini, StringReadsUpTo254CharactersAndEmptyForMissing) {
  put("long.ini", "[General]\r\nLong=" + std::string(300, 'y') + "\r\n");
  EXPECT_EQ(LoadIniString(u"General", u"LogfilePath", file, 0, 0, env), u"C:\\Logs");
  EXPECT_EQ(LoadIniString(u"General", u"Nothing", file, 0, 0, env), u"");
  EXPECT_EQ(LoadIniString(u"General", u"Long", name("long.ini"), 0, 0, env), String(254, u'y'));
  EXPECT_TRUE(host.messageBoxes().empty());
}

struct MessageCase {
  const char* label;
  int routine;  // 0 integer, 1 string, 2 Boolean
  const char16_t* key;
  std::int16_t flag;
  bool shown;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay beside the type.
// Failures then show the label instead of raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class IniMessage : public Ini, public ::testing::WithParamInterface<MessageCase> {};

// Each row calls one routine and drops its result, because only the boxes count here. Comparing
// with a list of one text also catches a second box.
TEST_P(IniMessage, ShownOnlyForMinusOneAndANotFoundResult) {
  const MessageCase& c = GetParam();
  if (c.routine == 0) LoadIniInteger(u"General", c.key, file, 0, c.flag, env);
  if (c.routine == 1) LoadIniString(u"General", c.key, file, 0, c.flag, env);
  if (c.routine == 2) LoadIniBoolean(u"General", c.key, file, 0, c.flag, env);
  if (c.shown) {
    EXPECT_EQ(host.messageBoxes(), std::vector<String>{notFound(c.key)});
  } else {
    EXPECT_TRUE(host.messageBoxes().empty());
  }
}

// The flag 1 row shows that -1 is meant exactly, not just any non-zero value. IntegerMinusOne and
// StringEmpty get the message although their entries exist: the routines judge by the result, and
// -1 or an empty text looks the same as a missing entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniMessage,
    ::testing::Values(MessageCase{"IntegerMissingFlagZero", 0, u"Nothing", 0, false},
                      MessageCase{"IntegerMissingFlagOne", 0, u"Nothing", 1, false},
                      MessageCase{"IntegerMissing", 0, u"Nothing", -1, true},
                      MessageCase{"IntegerPresent", 0, u"LogfileSize", -1, false},
                      MessageCase{"IntegerMinusOne", 0, u"Minus", -1, true},
                      MessageCase{"StringMissingFlagZero", 1, u"Nothing", 0, false},
                      MessageCase{"StringMissing", 1, u"Nothing", -1, true},
                      MessageCase{"StringEmpty", 1, u"Empty", -1, true},
                      MessageCase{"StringPresent", 1, u"LogfilePath", -1, false},
                      MessageCase{"BooleanMissingFlagZero", 2, u"Nothing", 0, false},
                      MessageCase{"BooleanMissing", 2, u"Nothing", -1, true},
                      MessageCase{"BooleanNoBoolean", 2, u"Word", -1, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Ini, MessageNamesFileSectionAndKeyExactly) {
  LoadIniInteger(u"Sect", u"Key", u"C:\\x\\KW_OCR.ini", 0, -1, env);
  EXPECT_EQ(host.messageBoxes(),
            std::vector<String>{u"File 'C:\\x\\KW_OCR.ini' or Section [Sect] or Entry 'Key' not found"});
}

TEST_F(Ini, BooleanIsTrueOnlyForTrueInAnyCase) {
  struct Row {
    const char* value;
    bool result;
    bool message;  // with the message flag -1
  };
  // Blanks and a pair of quotes around the word do not matter. An explicit "false" is silent,
  // while "1", "-1" or "yes" also read as false but are announced.
  const Row rows[] = {{"true", true, false},   {"True", true, false},  {"TRUE", true, false},
                      {" tRuE ", true, false}, {"\"true\"", true, false}, {"false", false, false},
                      {"FALSE", false, false}, {"1", false, true},     {"-1", false, true},
                      {"yes", false, true},    {"", false, true},      {"true1", false, true}};
  for (const Row& r : rows) {
    put("b.ini", std::string("[General]\r\nFlag=") + r.value + "\r\n");
    EXPECT_EQ(LoadIniBoolean(u"General", u"Flag", name("b.ini"), 0, 0, env), r.result) << r.value;
    // The boxes add up over all rows, so the count is taken right before the call with flag -1 and
    // only the difference is compared.
    auto before = host.messageBoxes().size();
    EXPECT_EQ(LoadIniBoolean(u"General", u"Flag", name("b.ini"), 0, -1, env), r.result) << r.value;
    EXPECT_EQ(host.messageBoxes().size() - before, r.message ? 1u : 0u) << r.value;
  }
  EXPECT_FALSE(LoadIniBoolean(u"General", u"Nothing", file, 0, 0, env));
}

// The fourth argument is -1 here and 0 in the other tests, with the same results.
TEST_F(Ini, PathFlagIsIgnored) {
  EXPECT_EQ(LoadIniInteger(u"General", u"LogfileSize", file, -1, 0, env), 300);
  EXPECT_EQ(LoadIniString(u"General", u"LogfilePath", file, -1, 0, env), u"C:\\Logs");
  // LogfileLevel is not in the sample, so this call adds it; reading 4 back from the same path
  // shows that the flag did not send the entry elsewhere.
  EXPECT_NE(SaveIni(Variant::i2(4), u"General", u"LogfileLevel", file, -1, env), 0);
  EXPECT_EQ(LoadIniInteger(u"General", u"LogfileLevel", file, -1, 0, env), 4);
}

struct SaveCase {
  const char* label;
  Variant value;
  RegionalSettings regional;
  std::string written;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.label; }

// Built on IniTest and not on Ini, so the sample file is not placed for these cases.
class IniSave : public IniTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(IniSave, WritesTheValueAsText) {
  const SaveCase& c = GetParam();
  // Must come before SaveIni, since the decimal separator of a double is taken from these
  // settings.
  host.setRegional(c.regional);
  put("s.ini", "[General]\r\nOther=1\r\n");
  EXPECT_NE(SaveIni(c.value, u"General", u"Key", name("s.ini"), 0, env), 0);
  EXPECT_EQ(get("s.ini"), "[General]\r\nOther=1\r\nKey=" + c.written + "\r\n");
  EXPECT_TRUE(host.messageBoxes().empty());
}

// 100000 shows that a long is not cut to 16 bits. 2.5 becomes "2,5" under German settings, yet the
// Boolean words stay English there. Strings lose the blanks around them.
INSTANTIATE_TEST_SUITE_P(
    Types, IniSave,
    ::testing::Values(SaveCase{"Short", Variant::i2(3), RegionalSettings::german(), "3"},
                      SaveCase{"NegativeShort", Variant::i2(-3), RegionalSettings::german(), "-3"},
                      SaveCase{"Long", Variant::i4(100000), RegionalSettings::german(), "100000"},
                      SaveCase{"DoubleGerman", Variant::r8(2.5), RegionalSettings::german(), "2,5"},
                      SaveCase{"DoubleEnglish", Variant::r8(-0.25), RegionalSettings::english(), "-0.25"},
                      SaveCase{"True", Variant::boolean(true), RegionalSettings::german(), "true"},
                      SaveCase{"False", Variant::boolean(false), RegionalSettings::german(), "false"},
                      SaveCase{"StringTrimmed", Variant::str(u"  C:\\Logs  "), RegionalSettings::german(),
                               "C:\\Logs"},
                      SaveCase{"EmptyString", Variant::str(u""), RegionalSettings::german(), ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Dates, empty variants and arrays are refused with 0 and one box each, hence the three equal
// texts. The refusal also creates no file, as new.ini shows.
TEST_F(IniTest, SaveIniShowsWrongTypeAndWritesNothing) {
  const std::string before = "[General]\r\nKey=1\r\n";
  put("s.ini", before);
  const Variant values[] = {Variant::date(45292.5), Variant(), Variant::array({Variant::i2(1)})};
  for (const Variant& v : values) {
    EXPECT_EQ(SaveIni(v, u"General", u"Key", name("s.ini"), 0, env), 0) << v.describe();
    EXPECT_EQ(get("s.ini"), before) << v.describe();
  }
  EXPECT_EQ(host.messageBoxes(), std::vector<String>(3, u"Ini Save:  wrong data type"));
  EXPECT_EQ(SaveIni(Variant::date(45292.5), u"General", u"Key", name("new.ini"), 0, env), 0);
  EXPECT_FALSE(get("new.ini"));
}

TEST_F(IniTest, SaveIniReturnsZeroWhenTheWriteFails) {
  put("s.ini", "[General]\r\nKey=1\r\n");
  // Makes the first replace fail, so the write breaks at its last step. SaveIni answers this with
  // 0 alone; no error report is raised.
  host.failFile(VirtualHost::FileOp::Replace, 1);
  EXPECT_EQ(SaveIni(Variant::i2(2), u"General", u"Key", name("s.ini"), 0, env), 0);
  EXPECT_EQ(get("s.ini"), "[General]\r\nKey=1\r\n");
  EXPECT_TRUE(errors.reports.empty());
}

// The flag -1 makes the reader announce any text other than true or false, so the empty box list
// proves that SaveIni writes exactly those words.
TEST_F(IniTest, BooleanWrittenBySaveIniReadsBack) {
  ASSERT_NE(SaveIni(Variant::boolean(true), u"General", u"Flag", name("s.ini"), 0, env), 0);
  EXPECT_TRUE(LoadIniBoolean(u"General", u"Flag", name("s.ini"), 0, -1, env));
  ASSERT_NE(SaveIni(Variant::boolean(false), u"General", u"Flag", name("s.ini"), 0, env), 0);
  EXPECT_FALSE(LoadIniBoolean(u"General", u"Flag", name("s.ini"), 0, -1, env));
  EXPECT_TRUE(host.messageBoxes().empty());
}

// A host whose profile functions fail, to see the routines' own guards.
class FailingProfile : public IPrivateProfile {
 public:
  // The overrides have no return statement and rely on raise() not coming back.
  std::uint32_t getInt(const String&, const String&, std::int32_t, const String&) override { raise(rt::Overflow); }
  String getString(const String&, const String&, const String&, std::uint32_t, const String&) override {
    raise(rt::Overflow);
  }
  std::int32_t writeString(const String&, const String&, const String&, const String&) override {
    raise(rt::Overflow);
  }
};

class FailingHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  IPrivateProfile& privateProfile() override { return failing_; }

 private:
  FailingProfile failing_;
};

// Each routine catches the failure, reports it once and returns its neutral result. The integer is
// 0 here and not the -1 of a missing entry.
TEST(IniGuard, AFailureIsReportedUnderTheBareNameAndTheRoutineGoesOn) {
  testing::TempFolder folder;
  FailingHost host(folder.path());
  testing::NoServer server;
  testing::NoKit kit;
  testing::RecordingErrors errors;
  ModuleState module;
  Environment env{host, server, kit, errors, module};

  EXPECT_EQ(LoadIniInteger(u"General", u"K", u"f.ini", 0, -1, env), 0);
  EXPECT_EQ(LoadIniString(u"General", u"K", u"f.ini", 0, -1, env), u"");
  EXPECT_FALSE(LoadIniBoolean(u"General", u"K", u"f.ini", 0, 0, env));
  EXPECT_EQ(SaveIni(Variant::i2(1), u"General", u"K", u"f.ini", 0, env), 0);

  const char16_t* names[] = {u"LoadIniInteger", u"LoadIniString", u"LoadIniBoolean", u"SaveIni"};
  // An assertion that stops the test, because the loop below indexes four reports. The exact count
  // also shows that a failing LoadIniBoolean is not reported a second time under another routine's
  // name.
  ASSERT_EQ(errors.reports.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(errors.reports[i].number, rt::Overflow);
    // A new ModuleState supplies the empty title, the false and the 0 in front of the routine's
    // name.
    EXPECT_EQ(errors.reports[i].text, String(u"###U:### ###B:false### ###F:0###") + names[i]);
  }
  // The string reader went on after its failed call: the empty result is
  // announced. The integer's 0 is no "not found" result.
  EXPECT_EQ(host.messageBoxes(),
            std::vector<String>{u"File 'f.ini' or Section [General] or Entry 'K' not found"});
}

}  // namespace
}  // namespace kw
