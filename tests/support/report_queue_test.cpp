// Reports raised while a report is under way: the component's box is modal
// and processes messages, so other controls tick and report from inside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/control_world.h"
#include "support/error_report.h"

namespace kw {
namespace {

using testing::ControlWorld;

// The simulated component behind a modal box: whileShown runs inside each
// ErrMessage (call 1, 2, ...) before the report reaches the component.
class ModalBox : public IErrorMessageFactory {
 public:
  explicit ModalBox(SimErrorMessages& sim) : sim_(sim) {}
  std::function<void(int call)> whileShown;

  std::shared_ptr<IErrorMessage> create() override { return std::make_shared<Box>(*this, sim_.create()); }

 private:
  struct Box : IErrorMessage {
    Box(ModalBox& owner, std::shared_ptr<IErrorMessage> inner) : owner(owner), inner(std::move(inner)) {}
    void ErrMessage(double& number, String& description, String& source, const String& reportText,
                    bool firstCall) override {
      const int call = ++owner.calls_;
      if (owner.whileShown) owner.whileShown(call);
      inner->ErrMessage(number, description, source, reportText, firstCall);
    }
    ModalBox& owner;
    std::shared_ptr<IErrorMessage> inner;
  };
  SimErrorMessages& sim_;
  int calls_ = 0;
};

struct ModalWorld {
  ControlWorld w;
  ModalBox box{w.world.errors()};
  Environment env{w.env.host, w.env.server, w.env.kit, box, w.module};

  void report(const String& location, double number = 5) { ReportError(number, u"d", u"s", location, env); }
  const std::vector<ErrorReportRecord>& reports() const { return w.world.errors().reports(); }
  // The location texts of the delivered reports, in order.
  std::vector<String> locations() const {
    std::vector<String> out;
    for (const auto& r : reports()) out.push_back(r.reportText.substr(r.reportText.rfind(u"###") + 3));
    return out;
  }
};

TEST(ReportQueue, NestedReportsFollowTheOneUnderWayInOrder) {
  ModalWorld m;
  m.box.whileShown = [&](int call) {
    if (call == 1) {
      // Another control's Init runs in the box's message loop, then its tick reports twice.
      m.w.module.reportTitle = u"Koppelwerk - OCR 2";
      m.w.module.reportFlag = -1;
      m.w.module.reportNumber = 33023;
      m.report(u"B");
      m.report(u"C");
    }
    if (call == 2) m.report(u"D");  // from inside the delivery of B: after C
  };
  m.report(u"A");
  EXPECT_EQ(m.locations(), (std::vector<String>{u"A", u"B", u"C", u"D"}));
  const auto& r = m.reports();
  ASSERT_EQ(r.size(), 4u);
  // A was packed before the Init inside its box ran; B onwards carry what it set.
  EXPECT_EQ(r[0].reportText, u"###U:### ###B:false### ###F:0###A");
  EXPECT_EQ(r[1].reportText, u"###U:Koppelwerk - OCR 2### ###B:true### ###F:33023###B");
  EXPECT_TRUE(r[0].firstCall);
  for (std::size_t i = 1; i < r.size(); ++i) EXPECT_FALSE(r[i].firstCall) << i;
  EXPECT_EQ(m.w.world.errors().createdObjects(), 1);
  EXPECT_EQ(m.w.module.reportCount, 4);
  EXPECT_FALSE(m.w.module.reporting);
  EXPECT_TRUE(m.w.module.pending.empty());

  // Afterwards a report goes straight through again.
  m.report(u"E");
  EXPECT_EQ(m.locations().back(), u"E");
}

// A waiting report carries the title, flag and number of the moment it was
// raised, not those of an Init that ran before it was delivered.
TEST(ReportQueue, AWaitingReportKeepsTheSettingsOfItsRaising) {
  ModalWorld m;
  m.box.whileShown = [&](int call) {
    if (call != 1) return;
    m.report(u"B");
    m.w.module.reportTitle = u"Koppelwerk - OCR 2";
    m.w.module.reportFlag = -1;
    m.w.module.reportNumber = 33023;
    m.report(u"C");
    m.w.module.reportTitle = u"Koppelwerk - OCR 3";
  };
  m.report(u"A");
  const auto& r = m.reports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].reportText, u"###U:### ###B:false### ###F:0###B");
  EXPECT_EQ(r[2].reportText, u"###U:Koppelwerk - OCR 2### ###B:true### ###F:33023###C");
}

TEST(ReportQueue, OverflowIsCountedAndReportedOnceWhereTheDroppedReportsStood) {
  ModalWorld m;
  const int raised = static_cast<int>(kMaxPendingReports) + 10;
  m.box.whileShown = [&](int call) {
    if (call == 1)
      for (int i = 1; i <= raised; ++i) m.report(u"N" + decimal(i));
    // The first waiting report is out of the queue: there is room again, and
    // this one belongs behind the notice.
    if (call == 2) m.report(u"late");
  };
  m.report(u"A");

  std::vector<String> expected{u"A"};
  for (std::size_t i = 1; i <= kMaxPendingReports; ++i) expected.push_back(u"N" + decimal(static_cast<std::int32_t>(i)));
  expected.push_back(u"ReportError");
  expected.push_back(u"late");
  ASSERT_EQ(m.locations(), expected);

  const auto& notice = m.reports()[kMaxPendingReports + 1];
  EXPECT_EQ(notice.number, kReportsDropped);
  EXPECT_EQ(notice.description, u"10 error reports dropped: more than 64 were waiting while a report was under way");
  EXPECT_EQ(reportsDroppedText(1), u"1 error report dropped: more than 64 were waiting while a report was under way");
  EXPECT_EQ(notice.source, u"KW_OCR");
  EXPECT_FALSE(notice.firstCall);
  EXPECT_TRUE(m.w.module.pending.empty());
}

TEST(ReportQueue, AFailedReportIsContainedAndTheWaitingOnesStillArrive) {
  ModalWorld m;
  m.w.world.fail(SimOp::ErrMessage, 1);  // the box of A fails after its message loop
  m.box.whileShown = [&](int call) {
    if (call == 1) {
      m.report(u"B");
      m.report(u"C");
    }
  };
  EXPECT_NO_THROW(m.report(u"A"));
  ASSERT_EQ(m.locations(), (std::vector<String>{u"B", u"C"}));
  // A left the count at 0: B made a new object and its call is the first on it.
  EXPECT_TRUE(m.reports()[0].firstCall);
  EXPECT_FALSE(m.reports()[1].firstCall);
  EXPECT_EQ(m.w.world.errors().createdObjects(), 2);
  EXPECT_EQ(m.w.module.reportCount, 2);
  EXPECT_FALSE(m.w.module.reporting);
}

}  // namespace
}  // namespace kw
