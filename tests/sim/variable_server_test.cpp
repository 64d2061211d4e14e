// The simulated variable server: values keep their type both ways, the
// station answers its set status, Notify reaches exactly the advised sinks,
// and the history shows what the control did and what it released.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_data_access.h"
#include "sim/sim_world.h"

namespace kw {
namespace {

// The two names belong to different stores: the global object reaches the plant's plc values, the
// data access object its server values.
const String kState = u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>";
const String kTemplate = u"OCR1\\OcrCodeTemplate";

// One value for each kind that must survive a round trip, including 70000, which does not fit 16
// bits, line breaks inside strings, an empty value, and an array of mixed types.
std::vector<Variant> typedValues() {
  return {Variant::i2(-3),
          Variant::i4(70000),
          Variant::r8(2.5),
          Variant::boolean(true),
          Variant::boolean(false),
          Variant::str(u"Zeile\r\nzwei"),
          Variant(),
          Variant::array({Variant::str(u"a"), Variant::str(u"b\r\nc"), Variant::i2(7)})};
}

TEST(VariableServer, ValuesKeepTheirTypeThroughPlcAndServer) {
  SimWorld world;
  auto global = world.server().createGlobal();
  auto data = world.server().createDataAccess();
  // putValueWithTimeout takes name and timeout by non-const reference, so both need variables; a
  // constant or a literal would not bind.
  String name = kTemplate;
  std::int16_t timeout = 5;
  for (const Variant& v : typedValues()) {
    SCOPED_TRACE(v.describe());
    global->WriteValue(kState, v);
    EXPECT_EQ(world.plant().plc.get(kState), v);
    EXPECT_EQ(global->ReadValue(kState).type(), v.type());
    EXPECT_EQ(global->ReadValue(kState), v);

    data->putValueWithTimeout(name, timeout, v);
    EXPECT_EQ(world.plant().server.get(kTemplate), v);
    EXPECT_EQ(data->getValueWithTimeout(kTemplate, 5), v);
  }
  // i2:1 and true are different values to the PLC.
  world.plant().plc.set(kState, Variant::i2(-1));
  // COM stores a true boolean as -1, so this is the integer most easily mistaken for true.
  // Equality has to compare the type as well as the number.
  EXPECT_NE(global->ReadValue(kState), Variant::boolean(true));
}

// An unset name reads just like one that holds an empty value, so a misspelled name shows up as an
// empty result and not as an error.
TEST(VariableServer, NeverSetVariablesReadEmptyWithoutError) {
  SimWorld world;
  auto global = world.server().createGlobal();
  auto data = world.server().createDataAccess();
  EXPECT_TRUE(global->ReadValue(u"Ch-1.nobody").isEmpty());
  EXPECT_TRUE(data->getValueWithTimeout(u"S\\nobody", 5).isEmpty());
}

TEST(VariableServer, StationAnswersTheSetStatusAsA16BitInteger) {
  SimWorld world;
  auto station = world.server().createStation();
  String name = u"OCR1";
  std::int16_t timeout = 5;
  EXPECT_EQ(station->ErrorStatus(name, timeout), Variant::i2(0));
  for (std::int32_t status : {1, 2, 3, 4, -1}) {
    world.plant().stationStatus = status;
    EXPECT_EQ(station->ErrorStatus(name, timeout), Variant::i2(static_cast<std::int16_t>(status)));
  }
  // Beyond 16 bits the caller's conversion must meet the overflow.
  world.plant().stationStatus = 40000;
  // 40000 is above 32767, so the answer widens to a 32-bit integer; cut to 16 bits it would arrive
  // as -25536 and look like a valid status.
  EXPECT_EQ(station->ErrorStatus(name, timeout), Variant::i4(40000));
}

// Records the names it is notified of, then runs an optional hook while the server is still inside
// its notify call.
struct Sink : IDataAccessEvents {
  std::vector<String> names;
  std::function<void()> inside;
  void Notify(const String& strVarName) override {
    names.push_back(strVarName);
    // Calling an empty std::function throws, so a sink without a hook has to skip it.
    if (inside) inside();
  }
};

TEST(VariableServer, NotifyReachesAdvisedSinksOnly) {
  SimWorld world;
  auto first = world.server().createDataAccess();
  auto second = world.server().createDataAccess();
  Sink a, b, c;
  first->advise(&a);
  first->advise(&a);  // once only
  first->advise(&b);
  second->advise(&c);
  first->unadvise(&b);
  // notify returns how many sinks it called: a counts once despite two advise calls, b is detached
  // again, and c hangs on the second object, which makes 2.
  EXPECT_EQ(world.notify(kTemplate), 2);
  EXPECT_EQ(a.names, std::vector<String>{kTemplate});
  EXPECT_TRUE(b.names.empty());
  EXPECT_EQ(c.names, std::vector<String>{kTemplate});
  // A released object raises nothing more.
  second.reset();
  // Sink c was never unadvised, but its object is gone, so only a is left to call.
  EXPECT_EQ(world.notify(u"again"), 1);
  EXPECT_EQ(c.names.size(), 1u);
  // b was already detached above; detaching a sink that is not advised raises an error and is not
  // ignored, and so does advising null.
  EXPECT_THROW(first->unadvise(&b), ComError);
  EXPECT_THROW(first->advise(nullptr), ComError);
}

// The hook changes the sink list and drops the test's last reference while notify is still
// running, so the server must neither walk a stale list nor depend on the caller to keep the
// object alive.
TEST(VariableServer, SinkThatLetsGoOfTheObjectInsideNotifyIsSafe) {
  SimWorld world;
  std::shared_ptr<IDataAccess> data = world.server().createDataAccess();
  Sink a, b;
  data->advise(&a);
  data->advise(&b);
  // As a control that resets inside the event: detach both, drop the object.
  a.inside = [&] {
    // Both sinks are detached before the reset, as data is null afterwards and could no longer be
    // used to reach the object.
    data->unadvise(&a);
    data->unadvise(&b);
    data.reset();
  };
  // b was advised when the event began but is detached before its turn, so only a is called.
  EXPECT_EQ(world.notify(kTemplate), 1);
  EXPECT_TRUE(b.names.empty());
  EXPECT_EQ(world.server().liveObjects(ServerObject::DataAccess), 0);
}

TEST(VariableServer, RegisteredVariablesAndUnknownRemoval) {
  SimWorld world;
  auto data = world.server().createDataAccess();
  data->AddVariable(kTemplate);
  data->AddVariable(kTemplate);
  // Adding a name twice registers it once, without a reference count; a single RemoveVariable
  // below therefore clears it.
  EXPECT_EQ(world.server().registeredVariables(), std::vector<String>{kTemplate});
  EXPECT_THROW(data->RemoveVariable(u"S\\other"), ComError);
  data->RemoveVariable(kTemplate);
  EXPECT_TRUE(world.server().registeredVariables().empty());
  // Caught by hand because the error number is checked too, which EXPECT_THROW does not offer.
  try {
    data->RemoveVariable(kTemplate);
    FAIL() << "removing an unregistered name did not raise";
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), hresult::InvalidArg);
  }
  // Failed calls count as well: the unknown name, the successful removal and the repeated removal
  // make 3.
  EXPECT_EQ(world.callCount(SimOp::RemoveVariable), 3);
}

std::vector<std::string> names(const CallLog& log) {
  std::vector<std::string> out;
  for (const auto& call : log.history()) out.push_back(call.name);
  return out;
}

TEST(VariableServer, HistoryShowsOrderAndReleasesAndLiveCountsFollow) {
  SimWorld world;
  // Calls are kept only while a reader exists, so this otherwise unused variable must live until
  // the last check of the history.
  auto reader = world.calls().log().readHistory();
  {
    // Nothing resets the server explicitly; it goes at the closing brace, which is why
    // release-server comes last in the history.
    auto server = world.server().createServer();
    auto station = world.server().createStation();
    station->Start();
    auto data = world.server().createDataAccess();
    data->Connect();
    data->AddVariable(kTemplate);
    EXPECT_EQ(world.server().liveObjects(ServerObject::Server), 1);
    EXPECT_EQ(world.server().liveObjects(ServerObject::Station), 1);
    EXPECT_EQ(world.server().liveObjects(ServerObject::DataAccess), 1);
    data->RemoveVariable(kTemplate);
    data.reset();
    station.reset();
  }
  EXPECT_EQ(names(world.calls().log()),
            (std::vector<std::string>{"create-server", "create-station", "Start", "create-dataaccess", "Connect",
                                      "AddVariable", "RemoveVariable", "release-dataaccess", "release-station",
                                      "release-server"}));
  // Entry 6, counted from 0, is RemoveVariable. Arguments are kept in their printed form, in
  // quotes and with the single backslash of the name doubled.
  EXPECT_EQ(world.calls().log().history()[6].args, std::vector<std::string>{"\"OCR1\\\\OcrCodeTemplate\""});
  for (auto kind : {ServerObject::Server, ServerObject::Station, ServerObject::DataAccess}) {
    EXPECT_EQ(world.server().liveObjects(kind), 0);
    // Releasing an object lowers the live count but not the count of created ones.
    EXPECT_EQ(world.server().createdObjects(kind), 1);
  }
}

// Nobody reads the history or the trace: calls are still counted and failed
// as planned, but their arguments are never formatted and nothing is kept.
TEST(CallHistory, WithoutAReaderCallsCountAndFailButAreNotFormattedOrKept) {
  SimCalls calls;
  int formatted = 0;
  // Counts how often the arguments are really formatted; run takes a callable so that this work
  // can be left out.
  auto args = [&] {
    ++formatted;
    return TraceArgs{"\"v\""};
  };
  EXPECT_EQ(calls.run(SimOp::ReadValue, args, nullptr, [] { return Variant::i2(3); }), Variant::i2(3));
  // The 1 counts from the moment of planning: one read has already succeeded, and the next one
  // fails.
  calls.faults().fail(SimOp::ReadValue, 1);
  EXPECT_THROW(calls.run(SimOp::ReadValue, args, nullptr, [] { return Variant::i2(3); }), ComError);
  calls.note("release-global");
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(calls.log().history().empty());
  EXPECT_EQ(calls.log().calls(SimOp::ReadValue), 2);
}

// The history is kept while any reader holds on to it, and emptied when the
// last one lets go; a trace alone formats the calls but keeps no history.
TEST(CallHistory, IsKeptWhileAReaderIsAttachedAndTheTraceAloneKeepsNone) {
  SimWorld world;
  auto global = world.server().createGlobal();
  // The optional lets the test release this reader at a chosen point instead of at the end of the
  // scope.
  std::optional<CallLog::Reader> first(world.calls().log().readHistory());
  global->WriteValue(kState, Variant::i2(3));
  {
    // Attached before the first reader goes, so there is no moment without one and the WriteValue
    // recorded earlier survives.
    auto second = world.calls().log().readHistory();
    first.reset();
    world.fail(SimOp::ReadValue, kState, 1);
    EXPECT_THROW(global->ReadValue(kState), ComError);
    EXPECT_EQ(names(world.calls().log()), (std::vector<std::string>{"WriteValue", "ReadValue"}));
    EXPECT_TRUE(world.calls().log().history().back().failed);
  }
  // The second reader ended with the block above, and the history was emptied with it.
  EXPECT_TRUE(world.calls().log().history().empty());
  EXPECT_EQ(global->ReadValue(kState), Variant::i2(3));
  EXPECT_TRUE(world.calls().log().history().empty());

  std::vector<std::string> lines;
  world.setTrace([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(global->ReadValue(kState), Variant::i2(3));
  global.reset();
  EXPECT_EQ(lines, (std::vector<std::string>{"ReadValue \"" + utf8(kState) + "\" -> i2:3", "release-global"}));
  EXPECT_TRUE(world.calls().log().history().empty());
  // The failed read, the read without a reader and the traced read: counting depends on neither
  // history nor trace.
  EXPECT_EQ(world.callCount(SimOp::ReadValue), 3);
  EXPECT_EQ(world.callCount(SimOp::WriteValue), 1);
}

TEST(VariableServer, TraceHasOneLinePerCallWithResultsAndFailures) {
  SimWorld world;
  std::vector<std::string> lines;
  world.setTrace([&](const std::string& line) { lines.push_back(line); });
  world.fail(SimOp::CreateServer, 1);
  EXPECT_THROW(world.server().createServer(), ComError);
  // The returned object is not stored, so it dies at the end of this statement and release-server
  // follows at once. The failed attempt before it made no object and has no release line.
  world.server().createServer();
  auto global = world.server().createGlobal();
  global->WriteValue(kState, Variant::i2(3));
  global->ReadValue(kState);
  auto station = world.server().createStation();
  String station1 = u"OCR1";
  std::int16_t timeout = 5;
  world.plant().stationStatus = 1;
  station->ErrorStatus(station1, timeout);
  auto selector = world.kit().createSelector();
  String key = u"@OCR.0";
  selector->GetText(key);
  world.fail(SimOp::ReadValue, kState, 1);
  EXPECT_THROW(global->ReadValue(kState), ComError);
  // An arrow and a result appear only where a call returns something worth showing or fails; a
  // successful create or WriteValue ends after its arguments.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "create-server -> FAIL",
                       "create-server",
                       "release-server",
                       "create-global",
                       "WriteValue \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" i2:3",
                       "ReadValue \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" -> i2:3",
                       "create-station",
                       "ErrorStatus \"OCR1\" i2:5 -> i2:1",
                       "create-selector",
                       "GetText \"@OCR.0\" -> \"OCR-Station\"",
                       "ReadValue \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" -> FAIL",
                   }));
  // Off again.
  world.setTrace(nullptr);
  global->ReadValue(kState);
  // Still the 11 lines from above, so the last read left no trace.
  EXPECT_EQ(lines.size(), 11u);
}

// The values must belong to something the global object shares with its server, since the read
// comes after the server has been destroyed.
TEST(VariableServer, ObjectsOutliveTheirServerSafely) {
  std::shared_ptr<IGlobalObject> global;
  {
    SimVariableServer server;
    global = server.createGlobal();
    global->WriteValue(kState, Variant::i2(2));
  }
  EXPECT_EQ(global->ReadValue(kState), Variant::i2(2));
}

}  // namespace
}  // namespace kw
