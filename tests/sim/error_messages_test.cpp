// The simulated error-message component records every report, in one list
// for all its objects, and a failing ErrMessage delivers nothing.
#include <gtest/gtest.h>

#include "sim/sim_world.h"

namespace kw {
namespace {

// Description and source are the same for every report, so the tests tell reports apart by number,
// text and first-call flag alone.
void report(IErrorMessage& object, double number, const String& text, bool first) {
  String description = u"Type mismatch", source = u"KW_OCR";
  object.ErrMessage(number, description, source, text, first);
}

TEST(ErrorMessages, RecordsEveryReportWithItsObject) {
  SimWorld world;
  auto first = world.errors().create();
  report(*first, 13, u"###U:Koppelwerk - OCR 1### ###B:true### ###F:33023###OCR.Timer_Timer", true);
  report(*first, 5, u"second", false);
  auto second = world.errors().create();
  report(*second, 91, u"third", true);

  const auto& reports = world.errors().reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].number, 13);
  EXPECT_EQ(reports[0].description, u"Type mismatch");
  EXPECT_EQ(reports[0].source, u"KW_OCR");
  EXPECT_EQ(reports[0].reportText, u"###U:Koppelwerk - OCR 1### ###B:true### ###F:33023###OCR.Timer_Timer");
  EXPECT_TRUE(reports[0].firstCall);
  EXPECT_FALSE(reports[1].firstCall);
  // Objects are numbered from 1 in order of creation. Both reports made through the first object
  // carry 1, and the one made through the second carries 2.
  EXPECT_EQ(reports[0].object, 1);
  EXPECT_EQ(reports[1].object, 1);
  EXPECT_EQ(reports[2].object, 2);
  EXPECT_EQ(world.errors().lastReport()->reportText, u"third");
  EXPECT_EQ(world.errors().liveObjects(), 2);
  // Releasing an object lowers only the live count; the count of created objects stays at 2.
  first.reset();
  EXPECT_EQ(world.errors().liveObjects(), 1);
  EXPECT_EQ(world.errors().createdObjects(), 2);
}

// A group is keyed by number and text together, so 13 and 5 at the same location stay apart, as do
// the two locations of 13. After the loop both groups stand at 3. OCR.Init then adds a group with
// count 1, and the last report raises 13 at OCR.Timer_Timer to 4 and moves it to the end. The
// counts add up to 3 + 1 + 4 = 8 reports.
TEST(ErrorMessages, ReportsOfOneNumberAndLocationAreOneGroupWithACount) {
  SimWorld world;
  auto object = world.errors().create();
  for (int pass = 0; pass < 3; ++pass) {
    report(*object, 13, u"OCR.Timer_Timer", false);
    report(*object, 5, u"OCR.Timer_Timer", false);
  }
  report(*object, 13, u"OCR.Init", false);
  report(*object, 13, u"OCR.Timer_Timer", false);
  const auto& groups = world.errors().groups();
  ASSERT_EQ(groups.size(), 3u);
  // The group of the newest report last.
  EXPECT_EQ(groups[0].number, 5);
  EXPECT_EQ(groups[0].count, 3);
  EXPECT_EQ(groups[1].reportText, u"OCR.Init");
  EXPECT_EQ(groups[1].count, 1);
  EXPECT_EQ(groups[2].reportText, u"OCR.Timer_Timer");
  EXPECT_EQ(groups[2].count, 4);
  EXPECT_EQ(world.errors().reportCount(), 8);

  // Bounded: the oldest groups give way.
  for (int i = 0; i < 30; ++i) report(*object, 100 + i, u"x", false);
  // The numbers 100 to 129 open 30 new groups. With 110 at the front, the 20 groups 110 to 129 are
  // left.
  ASSERT_EQ(world.errors().groups().size(), SimErrorMessages::kGroups);
  EXPECT_EQ(world.errors().groups().front().number, 110);
  world.errors().clearReports();
  EXPECT_TRUE(world.errors().groups().empty());
}

// The plan covers one call, so the first report raises and uses it up, and the second goes
// through. The call count is therefore 2 while the list holds one report.
TEST(ErrorMessages, FailingCallIsCountedButDeliversNothing) {
  SimWorld world;
  auto object = world.errors().create();
  world.fail(SimOp::ErrMessage, 1);
  try {
    report(*object, 13, u"lost", true);
    FAIL() << "ErrMessage did not raise";
  } catch (const ComError& e) {
    EXPECT_EQ(e.source(), u"ErrorMessage");
  }
  report(*object, 13, u"kept", true);
  EXPECT_EQ(world.callCount(SimOp::ErrMessage), 2);
  ASSERT_EQ(world.errors().reports().size(), 1u);
  EXPECT_EQ(world.errors().reports()[0].reportText, u"kept");
}

}  // namespace
}  // namespace kw
