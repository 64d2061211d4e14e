/*
 * Replaces the server's PLC store with one that throws and checks that the failure reaches the
 * caller as a ComError. A null store then brings back the simulated memory PLC.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"

namespace kw {
namespace {

// A PLC that refuses every call with its own reason.
class RefusingPlc : public PlcStore {
 public:
  Variant read(const String&) override { throw PlcFailure("the PLC says no"); }
  void write(const String&, const Variant&) override { throw PlcFailure("the PLC says no"); }
};

TEST(PlcStore, AFailureOfTheStoreIsTheServersFailedCallAndTheMemoryPlcComesBack) {
  SimWorld world;
  auto reader = world.calls().log().readHistory();
  world.plant().plc.set(u"v", Variant::i2(5));
  // Created before the store is swapped, so the calls below show that an existing global follows
  // the change.
  auto global = world.server().createGlobal();
  world.server().setPlcStore(std::make_shared<RefusingPlc>());
  const std::function<void()> calls[] = {[&] { global->ReadValue(u"v"); },
                                         [&] { global->WriteValue(u"v", Variant::i2(1)); }};
  const char* descriptions[] = {"ReadValue \"v\": the PLC says no", "WriteValue \"v\": the PLC says no"};
  for (int i = 0; i < 2; ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "no error raised";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), hresult::Fail);
      EXPECT_EQ(utf8(e.description()), descriptions[i]);
      EXPECT_EQ(utf8(e.source()), "VSX");
    }
  }
  EXPECT_TRUE(world.calls().log().history().back().failed);
  // The refused read is counted too, although it never reached the memory PLC.
  EXPECT_EQ(world.callCount(SimOp::ReadValue), 1);
  EXPECT_EQ(world.plant().plc.get(u"v"), Variant::i2(5));

  world.server().setPlcStore(nullptr);
  EXPECT_EQ(global->ReadValue(u"v"), Variant::i2(5));
  // Text replaces a 16-bit integer here: the memory PLC must not convert it to the type held
  // before.
  global->WriteValue(u"v", Variant::str(u"kept as given"));
  EXPECT_EQ(world.plant().plc.get(u"v"), Variant::str(u"kept as given"));
}

}  // namespace
}  // namespace kw
