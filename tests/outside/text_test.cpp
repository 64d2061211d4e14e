/*
 * Checks the conversions between byte strings and UTF-16 text. A parameterized table drives the
 * whole-string decoder and the validity check together, while separate tests look at the
 * single-character decoder, the encoder and the Windows-1252 mapping. Ill-formed input must give
 * replacement characters, not an error.
 */
#include "outside/text.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

constexpr char16_t R = 0xFFFD;

// Rows for ill-formed input leave valid out and so get false.
struct DecodeCase {
  const char* what;
  std::string bytes;
  String text;
  bool valid = false;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

// Each maximal ill-formed subpart is one U+FFFD, and the byte that ends it
// starts the next character: nothing after a bad byte is lost.
TEST_P(Utf8Decoding, GivesTheTextWithOneReplacementPerIllFormedSubpart) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(u16(c.bytes), c.text) << c.what;
  // Validity is checked apart from the text: a genuine U+FFFD in the input decodes to the same
  // character as a bad byte but is valid.
  EXPECT_EQ(validUtf8(c.bytes), c.valid) << c.what;
}

// E0 must be followed by A0 to BF, so in E0 80 AF no two bytes belong together and each gives a
// replacement. Strings with a NUL need an explicit length, and literals are split before letters
// such as "b", which the hex escape would otherwise swallow.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(
        DecodeCase{"ASCII", "KW_OCR 1", u"KW_OCR 1", true},
        DecodeCase{"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E4\u20AC\U0001F600", true},
        DecodeCase{"the edges of each length", std::string("\x00\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12) +
                                                   "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   String(u"\0\u007F\u0080\u07FF\u0800\uFFFF", 6) + u"\U00010000\U0010FFFF", true},
        DecodeCase{"a replacement character in the input is kept", "a\xEF\xBF\xBD", u"a\uFFFD", true},
        DecodeCase{"a Windows-1252 umlaut", "Z\xE4hler", u"Z\uFFFDhler"},
        DecodeCase{"lone continuation bytes", "a\x80\xBF" "b", u"a\uFFFD\uFFFDb"},
        DecodeCase{"bytes that never lead", "\xC0\xC1\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"overlong slash in two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        DecodeCase{"overlong in three and four bytes", "\xE0\x80\xAF\xF0\x80\x80\xAF", String(7, R)},
        DecodeCase{"an encoded surrogate", "\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},
        DecodeCase{"past U+10FFFF", "\xF4\x90\x80\x80", String(4, R)},
        DecodeCase{"a sequence broken by ASCII", "\xE2\x82" "A", u"\uFFFDA"},
        DecodeCase{"a sequence broken by a new lead", "\xE2\xC3\xA4", u"\uFFFD\u00E4"},
        // The Unicode standard's own example of the practice.
        DecodeCase{"the standard's example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
                   u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        DecodeCase{"truncated at the end: two of three", "ok\xE2\x82", u"ok\uFFFD"},
        DecodeCase{"truncated at the end: three of four", "ok\xF0\x9F\x98", u"ok\uFFFD"},
        DecodeCase{"truncated at the end: a lead alone", "ok\xC3", u"ok\uFFFD"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A sequence is truncated when the input ends while it could still be completed. E2 82 qualifies;
// E2 82 followed by "A" does not, and neither does E0 80, because 80 can't follow E0 and the bad
// part is one byte long.
TEST(Utf8Decoding, TellsACutShortSequenceFromABrokenOne) {
  struct Row {
    std::string bytes;
    std::size_t length;
    bool truncated;
  } rows[] = {{"\xE2\x82", 2, true}, {"\xF0", 1, true}, {"\xE2\x82" "A", 2, false},
              {"\xE0\x80", 1, false}, {"\xC3\xA4", 2, false}};
  for (const Row& r : rows) {
    Utf8Char c = decodeUtf8(r.bytes);
    EXPECT_EQ(c.length, r.length) << r.bytes;
    EXPECT_EQ(c.truncated, r.truncated) << r.bytes;
  }
}

TEST(Utf8Encoding, WritesPairsAsOneCharacterAndUnpairedSurrogatesAsReplacements) {
  EXPECT_EQ(utf8(u"\u00E4\u20AC\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8(String(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  std::string out;
  // Code points past U+10FFFF and lone surrogates have no UTF-8 form, so each appends EF BF BD to
  // what is already there.
  appendUtf8(0x110000, out);
  appendUtf8(0xDFFF, out);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Windows1252, MapsTheUpperHalfBothWays) {
  // Byte 81 has no character in Windows-1252 and becomes the control code of the same number. In
  // the other direction a character without a byte becomes "?".
  EXPECT_EQ(fromWindows1252("Z\xE4hler \x80\x9F\x81"), u"Z\u00E4hler \u20AC\u0178\u0081");
  EXPECT_EQ(toWindows1252(u"Z\u00E4hler \u20AC\u0178 \u4E2D"), "Z\xE4hler \x80\x9F ?");
}

}  // namespace
}  // namespace kw
