/*
 * Checks CheckVar, which accepts a Variant only if it is an array whose first dimension has an
 * upper bound not below the given one. A parameterised table runs single values and
 * one-dimensional arrays through it and also demands that no error is reported. Two separate tests
 * cover what the table leaves out: a second dimension, and an array without dimensions, which
 * fails and is reported as well.
 */
#include <gtest/gtest.h>

#include "common/control_world.h"
#include "transfer/check_var.h"

namespace kw {
namespace {

struct Case {
  const char* name;
  Variant value;
  std::int16_t bound;
  std::int16_t expected;
};

// Builds a one-dimensional array with as many elements as its bounds span: (0, 4) gives five, (0,
// -1) gives none because the loop body is not entered.
Variant arrayWithBounds(std::int32_t lower, std::int32_t upper) {
  ArrayData d;
  d.bounds.push_back({lower, upper});
  for (std::int32_t i = lower; i <= upper; ++i) d.elements.push_back(Variant::str(u"x"));
  return Variant::array(std::move(d));
}

class CheckVarTable : public ::testing::TestWithParam<Case> {};

TEST_P(CheckVarTable, ComparesTheFirstUpperBound) {
  testing::ControlWorld w;
  const Case& k = GetParam();
  EXPECT_EQ(CheckVar(k.value, k.bound, u"OCR.X", w.env), k.expected);
  // A value of the wrong kind is a failed check, not an error to report.
  EXPECT_TRUE(w.world.errors().reports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckVarTable,
    ::testing::Values(Case{"Empty", Variant(), 1, kFalse}, Case{"EmptyWithBoundBelowZero", Variant(), -5, kFalse},
                      Case{"UpperBoundZero", arrayWithBounds(0, 0), 1, kFalse},
                      Case{"UpperBoundOne", arrayWithBounds(0, 1), 1, kTrue},
                      Case{"UpperBoundAbove", arrayWithBounds(0, 4), 1, kTrue},
                      Case{"BoundZeroReachedByZero", arrayWithBounds(0, 0), 0, kTrue},
                      Case{"NoElements", arrayWithBounds(0, -1), 0, kFalse},
                      Case{"LowerBoundOne", arrayWithBounds(1, 1), 1, kTrue},
                      Case{"Text", Variant::str(u"a\r\nb"), 1, kFalse}, Case{"Number", Variant::i4(5), 1, kFalse},
                      Case{"Boolean", Variant::boolean(true), -1, kFalse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckVar, TwoDimensionsAreJudgedByTheFirst) {
  testing::ControlWorld w;
  ArrayData d;
  d.bounds = {{0, 1}, {0, 0}};
  d.elements = {Variant::str(u"a"), Variant::str(u"b")};
  // The array holds two elements in all, but its first upper bound is 1, so a bound of 2 fails.
  EXPECT_EQ(CheckVar(Variant::array(d), 1, u"OCR.X", w.env), kTrue);
  EXPECT_EQ(CheckVar(Variant::array(d), 2, u"OCR.X", w.env), kFalse);
}

TEST(CheckVar, AnArrayWithoutDimensionsIsReportedWithItsOwnLocation) {
  testing::ControlWorld w;
  EXPECT_EQ(CheckVar(Variant::array(ArrayData{}), 1, u"OCR.X", w.env), kFalse);
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  std::string text = utf8(w.world.errors().reports()[0].reportText);
  // The location is what follows the last ### of the report text.
  EXPECT_EQ(text.substr(text.rfind("###") + 3), "OCR.X.CheckVar");
}

}  // namespace
}  // namespace kw
