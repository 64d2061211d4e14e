/*
 * Pins down how Variant converts, compares, copies and describes its values, and which run-time
 * error number each refused operation raises. Most checks run an operation through errorOf, which
 * turns a ComError into its number so that success and failure can be compared as plain integers.
 * The last tests cover the error objects themselves and the quoting of Windows command lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "outside/com_error.h"
#include "outside/host_services.h"
#include "outside/variant.h"

namespace kw {
namespace {

// Runs f and returns the run-time error number it raised, 0 when none.
template <class F>
std::int32_t errorOf(F&& f) {
  // Exceptions of other types pass through and fail the calling test.
  try {
    f();
  } catch (const ComError& e) {
    return e.number();
  }
  return 0;
}

// An error of 0 means the conversion must succeed; otherwise expected is not looked at.
struct I2Case {
  Variant value;
  std::int16_t expected;
  std::int32_t error;
};

class ToI2 : public ::testing::TestWithParam<I2Case> {};

TEST_P(ToI2, ConvertsOrRaises) {
  const auto& c = GetParam();
  std::int16_t got = 0;
  std::int32_t err = errorOf([&] { got = c.value.toI2(); });
  EXPECT_EQ(err, c.error) << c.value.describe();
  if (c.error == 0) {
    EXPECT_EQ(got, c.expected) << c.value.describe();
  }
}

// Rounding is half to even and comes before the range check: 32767.5 becomes 32768 and overflows
// with error 6, while -32768.5 becomes -32768 and fits. An empty Variant converts to 0, but an
// empty string raises 13. The text "1,5" is read with a decimal comma as 1.5 and rounds to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ToI2,
    ::testing::Values(I2Case{Variant(), 0, 0}, I2Case{Variant::i2(-7), -7, 0}, I2Case{Variant::i4(32767), 32767, 0},
                      I2Case{Variant::i4(32768), 0, 6}, I2Case{Variant::i4(-32769), 0, 6},
                      I2Case{Variant::r8(2.5), 2, 0}, I2Case{Variant::r8(3.5), 4, 0}, I2Case{Variant::r8(-2.5), -2, 0},
                      I2Case{Variant::r8(2.4999), 2, 0}, I2Case{Variant::r8(32767.5), 0, 6},
                      I2Case{Variant::r8(-32768.5), -32768, 0}, I2Case{Variant::r8(-32768.51), 0, 6},
                      I2Case{Variant::r8(std::nan("")), 0, 6}, I2Case{Variant::boolean(true), -1, 0},
                      I2Case{Variant::boolean(false), 0, 0}, I2Case{Variant::str(u" 12 "), 12, 0},
                      I2Case{Variant::str(u"1,5"), 2, 0}, I2Case{Variant::str(u"-3"), -3, 0},
                      I2Case{Variant::str(u"1e3"), 1000, 0}, I2Case{Variant::str(u"abc"), 0, 13},
                      I2Case{Variant::str(u""), 0, 13}, I2Case{Variant::str(u"12abc"), 0, 13},
                      I2Case{Variant::str(u"99999"), 0, 6}, I2Case{Variant::array({Variant::i2(1)}), 0, 13},
                      I2Case{Variant::date(1.5), 2, 0}));

TEST(VariantToI4, RoundsHalfToEvenAndChecksRange) {
  EXPECT_EQ(Variant::r8(1234567.5).toI4(), 1234568);
  EXPECT_EQ(Variant::r8(1234566.5).toI4(), 1234566);
  EXPECT_EQ(Variant::i2(-5).toI4(), -5);
  // This is 2^31, one more than the largest 32-bit integer.
  EXPECT_EQ(errorOf([] { (void)Variant::r8(2147483648.0).toI4(); }), 6);
  EXPECT_EQ(errorOf([] { (void)Variant::str(u"x").toI4(); }), 13);
}

TEST(VariantToString, UsesTheRegionalForms) {
  auto de = RegionalSettings::german();
  auto en = RegionalSettings::english();
  EXPECT_EQ(Variant().toString(de), u"");
  EXPECT_EQ(Variant::i2(-3).toString(de), u"-3");
  EXPECT_EQ(Variant::i4(100000).toString(de), u"100000");
  EXPECT_EQ(Variant::r8(1.5).toString(de), u"1,5");
  EXPECT_EQ(Variant::r8(1.5).toString(en), u"1.5");
  // The sum is not exactly 0.3 in binary, so the text must be rounded to fewer digits than the
  // double can show.
  EXPECT_EQ(Variant::r8(0.1 + 0.2).toString(en), u"0.3");
  EXPECT_EQ(Variant::r8(1e16).toString(en), u"1E+16");
  EXPECT_EQ(Variant::boolean(true).toString(de), u"True");
  EXPECT_EQ(Variant::boolean(false).toString(de), u"False");
  double d = makeDate(2021, 2, 3, 14, 3, 22);
  EXPECT_EQ(Variant::date(d).toString(de), u"03.02.2021 14:03:22");
  // The whole part of a date counts days and the fraction is the time of day. Without a whole part
  // just the time is written, and without a fraction just the date.
  EXPECT_EQ(Variant::date(d - std::floor(d)).toString(de), u"14:03:22");
  EXPECT_EQ(Variant::date(std::floor(d)).toString(de), u"03.02.2021");
  EXPECT_EQ(Variant::date(d).toString(en), u"02/03/2021 2:03:22 PM");
  EXPECT_EQ(errorOf([] { (void)Variant::array(std::vector<Variant>{}).toString(); }), 13);
}

// Values are compared as numbers without rounding: -0.5 is neither true nor false, although toI2
// would round it to 0. Strings match neither, not even "True" or "-1", and an array raises 13.
TEST(VariantBooleanComparison, OnlyMinusOneIsTrueAndOnlyZeroIsFalse) {
  struct Row {
    Variant v;
    bool isTrue, isFalse;
  };
  const Row rows[] = {
      {Variant::boolean(true), true, false}, {Variant::boolean(false), false, true},
      {Variant::i2(-1), true, false},        {Variant::i2(1), false, false},
      {Variant::i2(0), false, true},         {Variant::i4(-1), true, false},
      {Variant::r8(-1.0), true, false},      {Variant::r8(-0.5), false, false},
      {Variant(), false, true},              {Variant::str(u"True"), false, false},
      {Variant::str(u"-1"), false, false},   {Variant::str(u""), false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.v.equalsTrue(), r.isTrue) << r.v.describe();
    EXPECT_EQ(r.v.equalsFalse(), r.isFalse) << r.v.describe();
  }
  EXPECT_EQ(errorOf([] { (void)Variant::array(std::vector<Variant>{}).equalsTrue(); }), 13);
}

TEST(VariantArrays, BoundsElementsAndCopies) {
  Variant a = Variant::array({Variant::str(u"x"), Variant::str(u"y")});
  EXPECT_EQ(a.lowerBound(), 0);
  EXPECT_EQ(a.upperBound(), 1);
  EXPECT_EQ(Variant::array(std::vector<Variant>{}).upperBound(), -1);
  Variant b = a;  // a copy is deep, as assigning a COM array copies it
  b.element(0) = Variant::str(u"changed");
  EXPECT_EQ(a.element(0), Variant::str(u"x"));
  EXPECT_EQ(errorOf([&] { (void)a.element(2); }), 9);
  EXPECT_EQ(errorOf([] { (void)Variant::i2(1).upperBound(); }), 13);
  // Asking for a dimension the array lacks is error 9, while asking a value that is no array for
  // its bounds is 13.
  EXPECT_EQ(errorOf([&] { (void)a.upperBound(2); }), 9);

  ArrayData two;
  // Each pair is a lower and an upper bound, both inclusive: 1 to 2 and 0 to 2 make 2 * 3 = 6
  // elements. Dimensions are numbered from 1.
  two.bounds = {{1, 2}, {0, 2}};
  two.elements.resize(6);
  Variant m = Variant::array(two);
  EXPECT_EQ(m.lowerBound(1), 1);
  EXPECT_EQ(m.upperBound(2), 2);
  EXPECT_EQ(errorOf([&] { (void)m.element(1); }), 9);  // not one-dimensional
}

TEST(VariantEquality, ComparesTypeAndValue) {
  EXPECT_EQ(Variant::i2(3), Variant::i2(3));
  // The same number in another integer type is not equal, so expectations elsewhere that compare
  // Variants check the type too.
  EXPECT_NE(Variant::i2(3), Variant::i4(3));
  EXPECT_NE(Variant::str(u"a"), Variant::str(u"b"));
  EXPECT_EQ(Variant(), Variant());
  EXPECT_NE(Variant::array({Variant::i2(1)}), Variant::array({Variant::i2(2)}));
}

TEST(VariantDescribe, IsReadableAndEscaped) {
  EXPECT_EQ(Variant::i2(5).describe(), "i2:5");
  EXPECT_EQ(Variant::str(u"a\"b\r\n").describe(), "\"a\\\"b\\r\\n\"");
  EXPECT_EQ(Variant::array({Variant::str(u"A"), Variant()}).describe(), "array \"A\" empty");
}

TEST(RuntimeErrors, CarryTheClassicNumbersAndDescriptions) {
  for (std::int32_t n : {5, 6, 9, 13, 91}) {
    try {
      raise(n);
      FAIL() << "no error raised for " << n;
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), n);
      EXPECT_FALSE(e.description().empty());
      EXPECT_EQ(e.source(), u"KW_OCR");
    }
  }
  std::shared_ptr<int> none;
  // Dereferencing a null pointer through deref gives a catchable error 91 instead of undefined
  // behaviour.
  EXPECT_EQ(errorOf([&] { (void)deref(none); }), 91);
}

TEST(CommandLineForWindows, QuotesEachArgument) {
  CommandLine c{u"C:\\Windows\\System32\\notepad.exe", {u"C:\\Log Files\\OCR-M1_1.log"}};
  EXPECT_EQ(c.toWindowsCommandLine(), u"C:\\Windows\\System32\\notepad.exe \"C:\\Log Files\\OCR-M1_1.log\"");
  CommandLine q{u"p", {u"a\"b", u"end\\"}};
  EXPECT_EQ(q.toWindowsCommandLine(), u"p \"a\\\"b\" \"end\\\\\"");
}

}  // namespace
}  // namespace kw
