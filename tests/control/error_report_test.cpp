/*
 * Checks how failures become reports. ReportError joins the module's title, flag and number with
 * the location and hands the text to the error component; Guard runs statements one by one and
 * reports those that throw. The module state keeps the component and the report count between
 * calls, and a count of 0 makes the next report create a new component.
 */
#include <gtest/gtest.h>

#include "common/control_world.h"
#include "support/error_report.h"

namespace kw {
namespace {

using testing::ControlWorld;

TEST(ReportError, BeforeAnyInitCarriesAnEmptyTitleFalseAndZero) {
  ControlWorld w;
  ReportError(13, u"Type mismatch", u"KW_OCR", u"OCR.Somewhere", w.env);
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  const auto& r = w.world.errors().reports()[0];
  EXPECT_EQ(r.reportText, u"###U:### ###B:false### ###F:0###OCR.Somewhere");
  EXPECT_EQ(r.number, 13);
  EXPECT_EQ(r.description, u"Type mismatch");
  EXPECT_EQ(r.source, u"KW_OCR");
  EXPECT_TRUE(r.firstCall);
}

TEST(ReportError, OnlyTheFirstReportCreatesTheComponentAndPassesTrue) {
  ControlWorld w;
  w.module.reportTitle = u"Koppelwerk - OCR 1";
  // The flag -1 appears as true in the text. The number 33023 does not fit a signed 16-bit
  // integer, so the text also shows that it is not narrowed on the way.
  w.module.reportFlag = -1;
  w.module.reportNumber = 33023;
  for (int i = 0; i < 3; ++i) ReportError(5, u"d", u"s", u"OCR.Timer_Timer", w.env);
  const auto& reports = w.world.errors().reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(reports[0].firstCall);
  EXPECT_FALSE(reports[1].firstCall);
  EXPECT_FALSE(reports[2].firstCall);
  EXPECT_EQ(w.world.errors().createdObjects(), 1);
  EXPECT_EQ(reports[2].reportText, u"###U:Koppelwerk - OCR 1### ###B:true### ###F:33023###OCR.Timer_Timer");
  EXPECT_EQ(w.module.reportCount, 3);
}

TEST(ReportError, AFailedReportIsContainedAndTheNextOneStartsAnew) {
  ControlWorld w;
  w.world.fail(SimOp::ErrMessage, 1);
  EXPECT_NO_THROW(ReportError(5, u"d", u"s", u"first", w.env));
  EXPECT_EQ(w.module.reportCount, 0);
  EXPECT_TRUE(w.world.errors().reports().empty());
  ReportError(5, u"d", u"s", u"second", w.env);
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  // The count stayed 0, so the second report made a new object and its call is the first on it.
  EXPECT_TRUE(w.world.errors().reports()[0].firstCall);
  EXPECT_EQ(w.world.errors().createdObjects(), 2);
}

TEST(ReportError, AComponentThatAlwaysFailsNeverRepeatsNorThrows) {
  ControlWorld w;
  w.world.fail(SimOp::ErrMessage);
  for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(ReportError(5, u"d", u"s", u"x", w.env));
  // One attempt per report, no retry loop.
  EXPECT_EQ(w.world.callCount(SimOp::ErrMessage), 5);
}

TEST(ReportError, TheCountSaturatesWithoutASecondObject) {
  ControlWorld w;
  // The first report takes the count from 32766 to 32767 and the second leaves it there. A count
  // that wrapped round to 0 would make a later report create another object.
  w.module.reportCount = 32766;
  w.module.errorObject = w.world.errors().create();
  ReportError(5, u"d", u"s", u"x", w.env);
  ReportError(5, u"d", u"s", u"x", w.env);
  EXPECT_EQ(w.module.reportCount, 32767);
  EXPECT_EQ(w.world.errors().createdObjects(), 1);
}

TEST(Guard, AFailingStatementIsReportedAndTheNextOneRuns) {
  ControlWorld w;
  Guard g(w.env, u"OCR.Proc");
  std::vector<int> ran;
  g([&] { ran.push_back(1); });
  // The raise leaves the lambda at once, so 99 is never noted. It is reported as error 13, while
  // the bad_alloc further down comes out as number 7.
  g([&] {
    raise(rt::TypeMismatch);
    ran.push_back(99);
  });
  g([&] { ran.push_back(3); });
  g([&] { throw std::bad_alloc(); });
  g([&] { ran.push_back(5); });
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 5}));
  const auto& reports = w.world.errors().reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].number, 13);
  EXPECT_EQ(reports[0].reportText.substr(reports[0].reportText.size() - 8), u"OCR.Proc");
  EXPECT_EQ(reports[1].number, 7);
}

TEST(Guard, SilentlySkipsWithoutAReport) {
  ControlWorld w;
  bool after = false;
  // The false result is the only trace of the raised error: nothing is thrown on and nothing is
  // reported.
  EXPECT_FALSE(silently([] { raise(rt::ObjectNotSet); }));
  after = true;
  EXPECT_TRUE(after);
  EXPECT_TRUE(w.world.errors().reports().empty());
}

}  // namespace
}  // namespace kw
