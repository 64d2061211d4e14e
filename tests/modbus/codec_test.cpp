/*
 * Checks how texts are packed into 16-bit registers and read back, and how long the link waits
 * between attempts. encodeText fills the caller's vector or returns a reason for refusing, and
 * decodeText turns registers into text again. Backoff is given the time with each call, so its
 * waits are tested without waiting.
 */
#include <gtest/gtest.h>

#include "modbus/backoff.h"
#include "modbus/register_text.h"

namespace kw::modbus {
namespace {

// "ABC" in three registers becomes 0x4142, then 0x4300 with the free low byte zero, then an empty
// register. Decoding stops at that padding, so each row must come back unchanged.
TEST(RegisterText, PacksTwoCharactersARegisterHighByteFirstPaddedWithNul) {
  struct Row {
    String text;
    std::size_t count;
    std::vector<std::uint16_t> registers;
  };
  const Row rows[] = {
      {u"AB", 1, {0x4142}},
      {u"ABC", 3, {0x4142, 0x4300, 0x0000}},
      {u"", 2, {0, 0}},
      // Windows-1252 above ASCII: the euro sign is 0x80, a-umlaut 0xE4.
      {u"\u20AC\u00E4", 1, {0x80E4}},
      {u" x ", 2, {0x2078, 0x2000}},
  };
  for (const Row& r : rows) {
    std::vector<std::uint16_t> regs;
    auto refused = encodeText(r.text, r.count, regs);
    ASSERT_FALSE(refused) << utf8(r.text) << ": " << *refused;
    EXPECT_EQ(regs, r.registers) << utf8(r.text);
    EXPECT_EQ(decodeText(regs.data(), regs.size()), r.text);
  }
}

TEST(RegisterText, RefusesWhatItCouldNotHoldWhole) {
  struct Row {
    String text;
    std::size_t count;
    const char* reason;
  };
  // Reasons are matched as parts of the message, so a row may give only the code point.
  const Row rows[] = {
      {u"ABCDE", 2, "text of 5 characters does not fit in 2 registers (at most 4)"},
      {u"a\u0100", 5, "character U+0100 at position 2 is not in Windows-1252"},
      {u"?\u4E2D", 5, "U+4E2D"},
      // A byte without a character in the code page, and half a surrogate pair.
      {u"\u0081", 5, "U+0081"},
      {u"\U0001F600", 5, "U+D83D"},
      {String(u"a\0b", 3), 5, "NUL character at position 2"},
  };
  for (const Row& r : rows) {
    // The 7 is a mark: a refusal must leave the caller's registers untouched.
    std::vector<std::uint16_t> regs = {7};
    auto refused = encodeText(r.text, r.count, regs);
    ASSERT_TRUE(refused) << r.reason;
    EXPECT_NE(refused->find(r.reason), std::string::npos) << *refused;
    EXPECT_EQ(regs, std::vector<std::uint16_t>{7});
  }
}

// In 0x0043 the high byte ends the text, so the "C" behind it is lost. Without a NUL all registers
// count.
TEST(RegisterText, ReadsUpToTheFirstNulInEitherByte) {
  const std::uint16_t highNul[] = {0x4142, 0x0043, 0x4445};
  EXPECT_EQ(decodeText(highNul, 3), u"AB");
  const std::uint16_t lowNul[] = {0x4100, 0x4243};
  EXPECT_EQ(decodeText(lowNul, 2), u"A");
  const std::uint16_t full[] = {0x4142, 0x8081};
  EXPECT_EQ(decodeText(full, 2), u"AB\u20AC\u0081");
}

TEST(Backoff, DoublesFromOneSecondToThirtyAndStartsOverAfterASuccess) {
  Backoff b;
  EXPECT_TRUE(b.mayTry(0));
  std::int64_t now = 5000;
  // Doubling 16000 would give 32000, so the cap of 30000 applies and then holds.
  const std::int64_t waits[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
  for (std::int64_t wait : waits) {
    b.failed(now);
    EXPECT_EQ(b.waitMs(now), wait);
    EXPECT_FALSE(b.mayTry(now + wait - 1));
    EXPECT_TRUE(b.mayTry(now + wait));
    now += wait;
  }
  b.succeeded();
  EXPECT_TRUE(b.mayTry(now));
  b.failed(now);
  EXPECT_EQ(b.waitMs(now), 1000);
}

}  // namespace
}  // namespace kw::modbus
