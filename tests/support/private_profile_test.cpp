// The private-profile rules of our own implementation, read and write.
#include "support/private_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/ini_fixture.h"

namespace kw {
namespace {

using testing::IniTest;
using testing::utf16le;

// Checks getInt, getString and writeString of the profile object against exact file contents.
// Tables drive the rules: each case may place a file p.ini, makes one call and compares the value
// read or the whole file written. Most read cases share the sample below, whose lines each stand
// for one rule. The later tests make file operations fail or look at their order, because a write
// goes into a copy named with ".tmp~" that then takes the original's place. They check that the
// original stays whole and that the copy does not stay behind.
const char kSample[] =
    "; settings of the station\r\n"
    "[General]\r\n"
    "LogfileSize=50\r\n"
    "  Spaced Key  =  value with  blanks  \r\n"
    "Quoted=\"  in quotes  \"\r\n"
    "QuotedNumber=\"12\"\r\n"
    "Single='single'\r\n"
    "Unmatched=\"open\r\n"
    "Mixed=\"mixed'\r\n"
    "Empty=\r\n"
    "Blanks=   \r\n"
    "EmptyQuotes=\"\"\r\n"
    "Text=12abc\r\n"
    "Word=abc\r\n"
    "Max=65535\r\n"
    "Minus=-1\r\n"
    "Hex=0x10\r\n"
    "Plus=+5\r\n"
    "Gap=- 5\r\n"
    "Wrap=4294967296\r\n"
    "Tabbed\t=\t7\t\r\n"
    "Equals=a=b\r\n"
    "lineWithoutEquals\r\n"
    ";Commented=5\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "[Other]\r\n"
    "LogfileSize=60\r\n"
    "[general]\r\n"
    "Late=1\r\n";

struct IntCase {
  const char* label;
  std::optional<std::string> ini;  // no file when empty
  const char16_t* section;
  const char16_t* key;
  std::int32_t defaultValue;
  // Unsigned like the return value of getInt, so a default of -1 is expected back as 0xFFFFFFFF.
  std::uint32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.label; }

class ProfileInt : public IniTest, public ::testing::WithParamInterface<IntCase> {};

// A case without ini text places nothing, so the call meets a missing file.
TEST_P(ProfileInt, ReadsTheLeadingNumberOrTheDefault) {
  const IntCase& c = GetParam();
  if (c.ini) put("p.ini", *c.ini);
  EXPECT_EQ(profile.getInt(c.section, c.key, c.defaultValue, name("p.ini")), c.expected);
}

// The leading number counts: "12abc" is 12, "0x10" is 16, and "- 5" is 0 because the blank ends
// the number after its sign. 4294967296 is 2 to the power of 32 and wraps to 0. An empty value
// gives the default, but a word without digits gives 0. The Minus row uses the default 0, since -1
// would look the same as a missing entry. "Late" stands under a second [general], and only the
// first section of a name is searched.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileInt,
    ::testing::Values(
        IntCase{"Plain", kSample, u"General", u"LogfileSize", -1, 50},
        IntCase{"SectionAndKeyIgnoreCase", kSample, u"GENERAL", u"logfilesize", -1, 50},
        IntCase{"NamesOfTheQueryTrimmed", kSample, u" General ", u" LogfileSize ", -1, 50},
        IntCase{"OtherSection", kSample, u"Other", u"LogfileSize", -1, 60},
        IntCase{"LeadingNumber", kSample, u"General", u"Text", -1, 12},
        IntCase{"NoNumberIsZero", kSample, u"General", u"Word", -1, 0},
        IntCase{"Unsigned65535", kSample, u"General", u"Max", -1, 65535},
        IntCase{"MinusOneAsUnsigned", kSample, u"General", u"Minus", 0, 0xFFFFFFFFu},
        IntCase{"Hexadecimal", kSample, u"General", u"Hex", -1, 16},
        IntCase{"PlusSign", kSample, u"General", u"Plus", -1, 5},
        IntCase{"BlankAfterSign", kSample, u"General", u"Gap", -1, 0},
        IntCase{"WrapsAt32Bits", kSample, u"General", u"Wrap", -1, 0},
        IntCase{"QuotesRemoved", kSample, u"General", u"QuotedNumber", -1, 12},
        IntCase{"TabsAreBlanks", kSample, u"General", u"Tabbed", -1, 7},
        IntCase{"EmptyValueGivesDefault", kSample, u"General", u"Empty", 9, 9},
        IntCase{"BlankValueGivesDefault", kSample, u"General", u"Blanks", 9, 9},
        IntCase{"EmptyQuotesGiveDefault", kSample, u"General", u"EmptyQuotes", 9, 9},
        IntCase{"MissingKey", kSample, u"General", u"Nothing", -1, 0xFFFFFFFFu},
        IntCase{"MissingSection", kSample, u"Nowhere", u"LogfileSize", 77, 77},
        IntCase{"MissingFile", std::nullopt, u"General", u"LogfileSize", -1, 0xFFFFFFFFu},
        IntCase{"CommentNotRead", kSample, u"General", u"Commented", 9, 9},
        IntCase{"CommentIsNoKey", kSample, u"General", u";Commented", 9, 9},
        IntCase{"LineWithoutEqualsNotRead", kSample, u"General", u"lineWithoutEquals", 9, 9},
        IntCase{"LaterSectionOfSameNameNotRead", kSample, u"General", u"Late", 9, 9}),
    [](const auto& info) { return std::string(info.param.label); });

struct StringCase {
  const char* label;
  std::optional<std::string> ini;
  const char16_t* section;
  const char16_t* key;
  String defaultValue;
  // Counts the terminator as well: a size of 4 leaves room for three characters.
  std::uint32_t size;
  String expected;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.label; }

class ProfileString : public IniTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(ProfileString, ReadsTheValueOrTheDefault) {
  const StringCase& c = GetParam();
  if (c.ini) put("p.ini", *c.ini);
  EXPECT_EQ(profile.getString(c.section, c.key, c.defaultValue, c.size, name("p.ini")), c.expected);
}

// 300 characters, more than the 254 that fit a size of 255.
const std::string kLong = "[A]\r\nlong=" + std::string(300, 'x') + "\r\n";

// Unlike getInt, an entry with an empty value gives the empty text and not the default. Quotes are
// removed only as a matching pair, so "open and "mixed' keep theirs. A default loses its trailing
// blanks but keeps the leading ones. An empty section name reaches the keys above the first
// header. "[B" without its bracket is no header, so x still belongs to [A]. A byte order mark
// selects UTF-8 or UTF-16; without one, the byte C4 is read through the code page.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileString,
    ::testing::Values(
        StringCase{"BlanksAroundKeyAndValue", kSample, u"General", u"spaced key", u"-", 255, u"value with  blanks"},
        StringCase{"DoubleQuotesKeepInnerBlanks", kSample, u"General", u"Quoted", u"-", 255, u"  in quotes  "},
        StringCase{"SingleQuotes", kSample, u"General", u"Single", u"-", 255, u"single"},
        StringCase{"UnmatchedQuoteStays", kSample, u"General", u"Unmatched", u"-", 255, u"\"open"},
        StringCase{"MixedQuotesStay", kSample, u"General", u"Mixed", u"-", 255, u"\"mixed'"},
        StringCase{"EmptyValueIsNoDefault", kSample, u"General", u"Empty", u"-", 255, u""},
        StringCase{"EmptyQuotes", kSample, u"General", u"EmptyQuotes", u"-", 255, u""},
        StringCase{"FirstEqualsSignEndsTheKey", kSample, u"General", u"Equals", u"-", 255, u"a=b"},
        StringCase{"FirstOfDuplicateKeys", kSample, u"General", u"DUP", u"-", 255, u"first"},
        StringCase{"DefaultLosesTrailingBlanks", kSample, u"General", u"Nothing", u"  dflt  ", 255, u"  dflt"},
        StringCase{"BlankDefaultIsEmpty", kSample, u"General", u"Nothing", String(255, u' '), 255, u""},
        StringCase{"DefaultCutToBuffer", kSample, u"General", u"Nothing", u"abcdef", 4, u"abc"},
        StringCase{"MissingFileGivesDefault", std::nullopt, u"General", u"Nothing", u"x", 255, u"x"},
        StringCase{"ValueCutToBuffer", kLong, u"A", u"long", u"", 255, String(254, u'x')},
        StringCase{"BufferOfOneHoldsNothing", kSample, u"General", u"LogfileSize", u"", 1, u""},
        StringCase{"KeysBeforeAnySection", "top=1\r\n[A]\r\nx=2\r\n", u"", u"top", u"-", 255, u"1"},
        StringCase{"LineFeedOnly", "[A]\nx=1\ny=2\n", u"A", u"y", u"-", 255, u"2"},
        StringCase{"CarriageReturnOnly", "[A]\rx=1\ry=2", u"A", u"y", u"-", 255, u"2"},
        StringCase{"LastLineWithoutBreak", "[A]\r\nx=last", u"A", u"x", u"-", 255, u"last"},
        StringCase{"TextAfterHeaderIgnored", "[A] note\r\nx=1\r\n", u"A", u"x", u"-", 255, u"1"},
        StringCase{"UnclosedHeaderIsNoSection", "[A]\r\n[B\r\nx=1\r\n", u"A", u"x", u"-", 255, u"1"},
        StringCase{"CodePageText", "[A]\r\nx=\xC4rger\r\n", u"A", u"x", u"-", 255, u"\u00C4rger"},
        StringCase{"Utf8WithMark", "\xEF\xBB\xBF[A]\r\nx=\xC3\x84rger\r\n", u"A", u"x", u"-", 255,
                   u"\u00C4rger"},
        StringCase{"Utf16WithMark", utf16le(u"\uFEFF[A]\r\nx=\u00C4rger\u20AC\r\n"), u"A", u"x", u"-", 255,
                   u"\u00C4rger\u20AC"}),
    [](const auto& info) { return std::string(info.param.label); });

struct WriteCase {
  const char* label;
  std::optional<std::string> before;
  const char16_t* section;
  const char16_t* key;
  String value;
  // The complete file as bytes, so a change to any other line, blank or line break makes the case
  // fail.
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

class ProfileWrite : public IniTest, public ::testing::WithParamInterface<WriteCase> {};

// Success is any non-zero result. The folder listing at the end shows that the temporary copy is
// gone too.
TEST_P(ProfileWrite, ChangesOnlyTheOneEntry) {
  const WriteCase& c = GetParam();
  if (c.before) put("p.ini", *c.before);
  EXPECT_NE(profile.writeString(c.section, c.key, c.value, name("p.ini")), 0);
  EXPECT_EQ(get("p.ini"), c.after);
  EXPECT_EQ(files(), std::vector<std::string>{"p.ini"});
}

// A replaced entry keeps its text up to the blanks after the equals sign; the old value and its
// trailing blanks go, so "  =  1  " becomes "  =  2". A new key goes behind the last non-blank
// line of its section, and a last line without a break gets one first. Added lines use the file's
// own line break, or CR LF in a new file. Of duplicate keys or sections only the first is changed.
// The character U+00C4 is written as C4, as C3 84 or as one UTF-16 unit, depending on the file's
// encoding.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileWrite,
    ::testing::Values(
        // Mixed line breaks, blanks and a last line without a break all stay.
        WriteCase{"ReplacesTheValue",
                  "; c\r\n[General]\r\n  LogfileLevel  =  1  \r\nOther = x \r\n\r\n[Next]\nA=1", u"general",
                  u"LOGFILELEVEL", u"2",
                  "; c\r\n[General]\r\n  LogfileLevel  =  2\r\nOther = x \r\n\r\n[Next]\nA=1"},
        WriteCase{"AddsKeyBeforeBlankLines", "[General]\r\nOther=x\r\n\r\n[Next]\r\nA=1\r\n", u"General", u"K",
                  u"v", "[General]\r\nOther=x\r\nK=v\r\n\r\n[Next]\r\nA=1\r\n"},
        WriteCase{"AddsKeyToEmptySection", "[A]\r\n[B]\r\n", u"A", u"K", u"v", "[A]\r\nK=v\r\n[B]\r\n"},
        WriteCase{"AddsKeyAfterLastLineWithoutBreak", "[A]\r\nx=1", u"A", u"K", u"v", "[A]\r\nx=1\r\nK=v\r\n"},
        WriteCase{"AddsSectionAtTheEnd", "[General]\r\nOther=x", u"New", u"K", u"v",
                  "[General]\r\nOther=x\r\n[New]\r\nK=v\r\n"},
        WriteCase{"KeepsTheFilesLineBreak", "[General]\nOther=x\n", u"General", u"K", u"v",
                  "[General]\nOther=x\nK=v\n"},
        WriteCase{"CreatesMissingFile", std::nullopt, u"General", u"K", u"v", "[General]\r\nK=v\r\n"},
        WriteCase{"FirstOfDuplicates", "[A]\r\nK=1\r\nK=2\r\n[A]\r\nK=3\r\n", u"A", u"K", u"v",
                  "[A]\r\nK=v\r\nK=2\r\n[A]\r\nK=3\r\n"},
        WriteCase{"CommentIsNoKey", "[A]\r\n;K=old\r\n", u"A", u"K", u"v", "[A]\r\n;K=old\r\nK=v\r\n"},
        WriteCase{"KeysBeforeAnySection", "[A]\r\nx=1\r\n", u"", u"K", u"v", "K=v\r\n[A]\r\nx=1\r\n"},
        // Bytes without a character in the code page are not touched.
        WriteCase{"OtherBytesUntouched", "[A]\r\nx=\x81\x8D\xFF\r\n", u"A", u"K", u"\u00C4",
                  "[A]\r\nx=\x81\x8D\xFF\r\nK=\xC4\r\n"},
        WriteCase{"Utf8StaysUtf8", "\xEF\xBB\xBF[A]\r\nx=1\r\n", u"A", u"x", u"\u00C4",
                  "\xEF\xBB\xBF[A]\r\nx=\xC3\x84\r\n"},
        WriteCase{"Utf16StaysUtf16", utf16le(u"\uFEFF[A]\r\nx=1\r\n"), u"A", u"K", u"\u00C4",
                  utf16le(u"\uFEFF[A]\r\nx=1\r\nK=\u00C4\r\n")}),
    [](const auto& info) { return std::string(info.param.label); });

// Level 1 in the file against the 2 most tests try to write, so a change that slipped through
// would show.
const char kKept[] = "; keep me\r\n[General]\r\nLogfileLevel=1\r\n";

TEST_F(IniTest, FailedReplaceKeepsTheOriginalAndLeavesNoTemporaryFile) {
  put("KW_OCR.ini", kKept);
  // By the time of the replace the new content is already in the temporary copy, so this checks
  // both that the original is intact and that the copy is cleared away.
  host.failFile(VirtualHost::FileOp::Replace, 1);
  EXPECT_EQ(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")), 0);
  EXPECT_EQ(get("KW_OCR.ini"), kKept);
  EXPECT_EQ(files(), std::vector<std::string>{"KW_OCR.ini"});
  // The next write goes through.
  EXPECT_NE(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")), 0);
  // The failure leaves nothing behind that blocks a retry: the same call now succeeds.
  EXPECT_EQ(get("KW_OCR.ini"), "; keep me\r\n[General]\r\nLogfileLevel=2\r\n");
}

TEST_F(IniTest, FailedWriteOfTheNewContentKeepsTheOriginal) {
  put("KW_OCR.ini", kKept);
  // Here the failure comes one step earlier, while the new content is being written and before any
  // replace.
  host.failFile(VirtualHost::FileOp::Write, 1);
  EXPECT_EQ(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")), 0);
  EXPECT_EQ(get("KW_OCR.ini"), kKept);
  EXPECT_EQ(files(), std::vector<std::string>{"KW_OCR.ini"});
}

TEST_F(IniTest, TheOriginalIsOnlyEverReplacedWhole) {
  put("KW_OCR.ini", kKept);
  std::vector<std::pair<VirtualHost::FileOp, std::string>> ops;
  // Collects each file operation with its path, in the order they happen.
  host.setFileObserver([&](VirtualHost::FileOp op, const std::string& path) { ops.emplace_back(op, path); });
  EXPECT_NE(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")), 0);
  using Op = VirtualHost::FileOp;
  // Operations on other paths, such as the temporary copy, are free; the original itself may only
  // be read or replaced. A direct write to it could leave half a file if the process ended midway.
  for (const auto& [op, path] : ops)
    if (path == real("KW_OCR.ini")) {
      EXPECT_TRUE(op == Op::Read || op == Op::Replace) << static_cast<int>(op);
    }
  // Without any recorded operation the loop would pass unnoticed, and back() on an empty vector is
  // undefined.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().first, Op::Replace);
}

// If an unreadable file were treated like a missing one, the write would create a new file with
// this single entry and lose the rest.
TEST_F(IniTest, AFileThatCannotBeReadIsNotOverwritten) {
  put("KW_OCR.ini", kKept);
  host.failFile(VirtualHost::FileOp::Read, 1);
  EXPECT_EQ(profile.writeString(u"General", u"Other", u"2", name("KW_OCR.ini")), 0);
  EXPECT_EQ(get("KW_OCR.ini"), kKept);
}

// A kill between the copy and its rename leaves the copy behind.
TEST_F(IniTest, TheCopyOfAKilledWriteGoesWithTheNextWriteOfTheSameFile) {
  struct Case {
    const char* why;
    bool readFails;
    std::int32_t result;
  };
  // The second round shows that the leftover copy is removed even when the write itself fails at
  // reading the file.
  for (const Case& c : {Case{"a write that goes through", false, 1}, Case{"a write that cannot read the file", true, 0}}) {
    SCOPED_TRACE(c.why);
    put("KW_OCR.ini", kKept);
    put("KW_OCR.ini.tmp~", "; half a file");
    // The copy of a different INI file must survive, since clearing up is limited to the file
    // being written.
    put("OCR_2.ini.tmp~", "; another file's copy");
    if (c.readFails) host.failFile(VirtualHost::FileOp::Read, 1);
    EXPECT_EQ(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")) != 0, c.result != 0);
    std::vector<std::string> left = files();
    // The order of the listing is not relied on, so it is sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"KW_OCR.ini", "OCR_2.ini.tmp~"}));
  }
}

TEST_F(IniTest, AReadOnlyFileIsNotReplaced) {
  namespace fs = std::filesystem;
  put("KW_OCR.ini", kKept);
  fs::permissions(real("KW_OCR.ini"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(profile.writeString(u"General", u"LogfileLevel", u"2", name("KW_OCR.ini")), 0);
  EXPECT_EQ(get("KW_OCR.ini"), kKept);
  // Masked to the permission bits and compared exactly, so a write that changed the mode for a
  // moment and did not restore it would be caught.
  EXPECT_EQ(fs::status(real("KW_OCR.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(files(), std::vector<std::string>{"KW_OCR.ini"});
  // The write permission is given back because Windows refuses to delete a read-only file.
  fs::permissions(real("KW_OCR.ini"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(IniTest, AnEntryThatWouldNotReadBackIsRefused) {
  put("KW_OCR.ini", kKept);
  const String file = name("KW_OCR.ini");
  // Written as it stands, this value would read back as level 1 followed by a new section with an
  // entry of its own.
  EXPECT_EQ(profile.writeString(u"General", u"LogfileLevel", u"1\r\n[Evil]\r\nx=1", file), 0);
  // The first equals sign ends the key, so this line would read back as key "a" with the value
  // "b=1".
  EXPECT_EQ(profile.writeString(u"General", u"a=b", u"1", file), 0);
  // A line that starts with a semicolon is a comment and would never be found as a key.
  EXPECT_EQ(profile.writeString(u"General", u";K", u"1", file), 0);
  EXPECT_EQ(profile.writeString(u"Gen\neral", u"K", u"1", file), 0);
  EXPECT_EQ(get("KW_OCR.ini"), kKept);
}

// No file is placed first, so the first write creates it. The second write of LogfileLevel changes
// the line where it stands, which is why it stays above LogfilePath.
TEST_F(IniTest, WrittenEntriesReadBack) {
  const String file = name("KW_OCR.ini");
  ASSERT_NE(profile.writeString(u"General", u"LogfileLevel", u"2", file), 0);
  ASSERT_NE(profile.writeString(u"General", u"LogfilePath", u"C:\\Logs", file), 0);
  ASSERT_NE(profile.writeString(u"General", u"LogfileLevel", u"0", file), 0);
  // The default -1 would come back as 0xFFFFFFFF, so the 0 must have been read from the file.
  EXPECT_EQ(profile.getInt(u"General", u"LogfileLevel", -1, file), 0u);
  EXPECT_EQ(profile.getString(u"General", u"LogfilePath", u"", 255, file), u"C:\\Logs");
  EXPECT_EQ(get("KW_OCR.ini"), "[General]\r\nLogfileLevel=0\r\nLogfilePath=C:\\Logs\r\n");
}

}  // namespace
}  // namespace kw
