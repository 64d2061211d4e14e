// Planned failures of the simulated components: how many calls fail, which
// calls a subject plan touches, what the error carries, and that the
// counters see every attempt.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "sim/sim_world.h"

namespace kw {
namespace {

const String kSend = u"Ch-1.M1_T_OCR<.mM1_ocr_send1>";
const String kRead = u"Ch-1.M1_T_OCR<.mM1_ocr_read1>";

// Whether each call in turn raised.
std::vector<bool> outcomes(IGlobalObject& global, const std::vector<String>& names) {
  // Entry i belongs to names[i]. Only ComError counts as a planned failure; any other exception
  // leaves the helper and fails the test.
  std::vector<bool> failed;
  for (const auto& name : names) {
    try {
      global.ReadValue(name);
      failed.push_back(false);
    } catch (const ComError&) {
      failed.push_back(true);
    }
  }
  return failed;
}

// One row of the table: the plan to set, the variables to read in turn, and for each read whether
// it must raise. The lists calls and failed need the same length, since the outcomes are compared
// as a whole.
struct PlanCase {
  const char* what;
  // Empty means a general plan that applies to whichever variable is read.
  std::optional<String> subject;
  // Empty means the plan lasts until it is healed; 0 makes no call fail.
  std::optional<std::int64_t> times;
  std::vector<String> calls;
  std::vector<bool> failed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's label instead
// of the raw bytes of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class ReadValuePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReadValuePlan, FailsExactlyThePlannedCalls) {
  const PlanCase& c = GetParam();
  SimWorld world;
  auto global = world.server().createGlobal();
  // The plan is set before the first read. An empty times is passed on as it is and gives a plan
  // without an end.
  if (c.subject)
    world.fail(SimOp::ReadValue, *c.subject, c.times);
  else
    world.fail(SimOp::ReadValue, c.times);
  EXPECT_EQ(outcomes(*global, c.calls), c.failed) << c.what;
  // Failed calls are counted like the others.
  EXPECT_EQ(world.callCount(SimOp::ReadValue), static_cast<std::int64_t>(c.calls.size()));
}

// A plan for one variable is used up only by calls on that variable. With kSend planned twice and
// the reads kRead, kSend, kRead, kSend, kSend, the second and fourth raise, and the fifth passes
// because both failures are spent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadValuePlan,
    ::testing::Values(
        PlanCase{"once", std::nullopt, 1, {kSend, kSend, kRead}, {true, false, false}},
        PlanCase{"three times", std::nullopt, 3, {kSend, kRead, kSend, kRead}, {true, true, true, false}},
        PlanCase{"until healed", std::nullopt, std::nullopt, {kSend, kRead, kSend, kRead, kSend},
                 {true, true, true, true, true}},
        PlanCase{"zero plans nothing", std::nullopt, 0, {kSend}, {false}},
        PlanCase{"one variable once", kSend, 1, {kRead, kSend, kSend}, {false, true, false}},
        PlanCase{"one variable twice, others untouched", kSend, 2, {kRead, kSend, kRead, kSend, kSend},
                 {false, true, false, true, false}},
        PlanCase{"one variable until healed", kRead, std::nullopt, {kRead, kSend, kRead},
                 {true, false, true}}));

TEST(FaultPlan, HealEndsAPlanUntilHealedAndItsSubjectPlans) {
  SimWorld world;
  auto global = world.server().createGlobal();
  world.fail(SimOp::ReadValue);
  // With both plans open, healing by op alone has to end the two of them; if the subject's plan
  // stayed, the last read of kSend would still raise.
  world.fail(SimOp::ReadValue, kSend);
  EXPECT_EQ(outcomes(*global, {kRead, kSend}), (std::vector<bool>{true, true}));
  EXPECT_TRUE(world.calls().faults().failing(SimOp::ReadValue));
  world.heal(SimOp::ReadValue);
  EXPECT_FALSE(world.calls().faults().failing(SimOp::ReadValue));
  EXPECT_EQ(outcomes(*global, {kRead, kSend}), (std::vector<bool>{false, false}));
}

// Once its own plan is healed, a call on kSend falls back to the general one. That plan has no
// count, so the first takeFailure does not use it up and the call without a subject fails too.
TEST(FaultPlan, HealOfOneSubjectKeepsTheGeneralPlan) {
  FaultPlan plan;
  plan.fail(SimOp::WriteValue);
  plan.fail(SimOp::WriteValue, kSend);
  plan.heal(SimOp::WriteValue, kSend);
  EXPECT_TRUE(plan.takeFailure(SimOp::WriteValue, &kSend));
  EXPECT_TRUE(plan.takeFailure(SimOp::WriteValue, nullptr));
}

TEST(FaultPlan, SubjectPlanIsUsedBeforeTheGeneralOne) {
  SimWorld world;
  auto global = world.server().createGlobal();
  world.fail(SimOp::ReadValue, 1);
  world.fail(SimOp::ReadValue, kSend, 1);
  // The call on kSend uses its own plan; the general one is left for the next call.
  EXPECT_EQ(outcomes(*global, {kSend, kRead, kRead}), (std::vector<bool>{true, true, false}));
}

TEST(FaultPlan, ErrorCarriesComNumberOpAndSource) {
  SimWorld world;
  auto global = world.server().createGlobal();
  auto selector = world.kit().createSelector();
  // This plan names a variable, so its error must mention both op and variable. The
  // CurrentLanguage plan has no subject, and only the op is looked for.
  world.fail(SimOp::WriteValue, kRead, 1);
  world.fail(SimOp::CurrentLanguage, 1);
  try {
    global->WriteValue(kRead, Variant::i2(0));
    FAIL() << "WriteValue did not raise";
  } catch (const ComError& e) {
    // This is 0x80004005, the COM error E_FAIL, read as a signed 32-bit number.
    EXPECT_EQ(e.number(), -2147467259);
    EXPECT_NE(e.description().find(u"WriteValue"), String::npos) << utf8(e.description());
    EXPECT_NE(e.description().find(kRead), String::npos) << utf8(e.description());
    // The source names the component that raised: VSX for the variable server here, HmiLanguageLib
    // for the language kit below.
    EXPECT_EQ(e.source(), u"VSX");
  }
  try {
    selector->CurrentLanguage();
    FAIL() << "CurrentLanguage did not raise";
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), hresult::Fail);
    EXPECT_NE(e.description().find(u"CurrentLanguage"), String::npos);
    EXPECT_EQ(e.source(), u"HmiLanguageLib");
  }
  // A failed write stores nothing.
  EXPECT_TRUE(world.plant().plc.get(kRead).isEmpty());
  // An empty value alone would not prove that nothing was stored, so the test also asks whether
  // the PLC has an entry at all.
  EXPECT_FALSE(world.plant().plc.has(kRead));
}

TEST(FaultPlan, EveryOpOfTheFormatCanFailAndIsCounted) {
  SimWorld world;
  auto global = world.server().createGlobal();
  auto station = world.server().createStation();
  auto data = world.server().createDataAccess();
  auto selector = world.kit().createSelector();
  auto reporter = world.errors().create();
  data->AddVariable(u"S\\OcrCodeTemplate");
  // The setup above already called CreateStation, CreateDataAccess and AddVariable. Without the
  // reset these would reach 3 calls in the loop instead of 2.
  world.resetCounts();

  String name = u"S\\OcrCodeTemplate";
  String key = u"@OCR.0";
  std::int16_t timeout = 5;
  double number = 5;
  String description = u"d", source = u"s";
  // The lambdas hold references to the objects and locals above, which must outlive the loop. The
  // rows run in this order on shared objects, each of them twice.
  const std::vector<std::pair<SimOp, std::function<void()>>> calls = {
      {SimOp::CreateServer, [&] { world.server().createServer(); }},
      {SimOp::CreateStation, [&] { world.server().createStation(); }},
      {SimOp::CreateDataAccess, [&] { world.server().createDataAccess(); }},
      {SimOp::Start, [&] { station->Start(); }},
      {SimOp::Connect, [&] { data->Connect(); }},
      {SimOp::AddVariable, [&] { data->AddVariable(name); }},
      {SimOp::RemoveVariable, [&] { data->RemoveVariable(name); }},
      {SimOp::ErrorStatus, [&] { station->ErrorStatus(name, timeout); }},
      {SimOp::ValueWithTimeoutGet, [&] { data->getValueWithTimeout(name, 5); }},
      {SimOp::ValueWithTimeoutPut, [&] { data->putValueWithTimeout(name, timeout, Variant::i2(1)); }},
      {SimOp::ReadValue, [&] { global->ReadValue(name); }},
      {SimOp::WriteValue, [&] { global->WriteValue(name, Variant::i2(1)); }},
      {SimOp::GetText, [&] { selector->GetText(key); }},
      {SimOp::CurrentLanguage, [&] { selector->CurrentLanguage(); }},
      {SimOp::ErrMessage, [&] { reporter->ErrMessage(number, description, source, u"r", true); }},
  };
  // Ties the table to the number of ops, so an op added without a row stops the test here.
  ASSERT_EQ(calls.size(), kSimOpCount);
  for (const auto& [op, call] : calls) {
    SCOPED_TRACE(std::string(simOpName(op)));
    // The name must lead back to the same op, or a plan read by name would hit another one.
    ASSERT_EQ(simOpFromName(simOpName(op)), op);
    // One planned failure, then two calls: the first raises, the second finds the plan spent and
    // passes, and both are counted.
    world.fail(op, 1);
    EXPECT_THROW(call(), ComError);
    EXPECT_NO_THROW(call());
    EXPECT_EQ(world.callCount(op), 2);
  }
  world.resetCounts();
  for (std::size_t i = 0; i < kSimOpCount; ++i) EXPECT_EQ(world.callCount(static_cast<SimOp>(i)), 0);
}

TEST(FaultPlan, FailingCreationCreatesNothing) {
  SimWorld world;
  world.fail(SimOp::CreateDataAccess, 1);
  world.fail(SimOp::CreateStation, 1);
  EXPECT_THROW(world.server().createDataAccess(), ComError);
  EXPECT_THROW(world.server().createStation(), ComError);
  // createdObjects counts only creations that succeeded, whereas callCount also includes the
  // failed attempts.
  EXPECT_EQ(world.server().createdObjects(ServerObject::DataAccess), 0);
  EXPECT_EQ(world.server().createdObjects(ServerObject::Station), 0);
  EXPECT_EQ(world.notify(u"x"), 0);
  // The global object's creation is no op of the format and never fails.
  EXPECT_NE(world.server().createGlobal(), nullptr);
}

TEST(FaultPlan, CountsPerSubject) {
  SimWorld world;
  auto global = world.server().createGlobal();
  world.fail(SimOp::WriteValue, kSend, 1);
  EXPECT_THROW(global->WriteValue(kSend, Variant::i2(0)), ComError);
  global->WriteValue(kSend, Variant::i2(0));
  global->WriteValue(kRead, Variant::i2(0));
  // The failed write and its repetition both count for kSend, giving 2. With the single write to
  // kRead the op's total is 3.
  EXPECT_EQ(world.calls().log().calls(SimOp::WriteValue, kSend), 2);
  EXPECT_EQ(world.calls().log().calls(SimOp::WriteValue, kRead), 1);
  EXPECT_EQ(world.callCount(SimOp::WriteValue), 3);
}

}  // namespace
}  // namespace kw
