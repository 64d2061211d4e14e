#include <gtest/gtest.h>

#include <chrono>

#include "modbus/modbus_plc.h"
#include "modbus/plc_side.h"
#include "modbus/server_process.h"

namespace kw::modbus {
namespace {

using testing::PlcSide;
using testing::ServerProcess;

const char* const kMap =
    "state = hr 10 int16\n"
    "flag = coil 3 bool\n"
    "word = hr 11 bool\n"
    "text = hr 20 string 3\n"
    "beyond = hr 5000 int16\n";

Map mapOf(const char* text) {
  Map map;
  auto error = parseMap(text, map);
  if (error) ADD_FAILURE() << error->describe();
  return map;
}

// The link on its own clock, which only the test moves.
struct Link {
  explicit Link(int port, int timeoutMs = 300)
      : plc(Endpoint{"127.0.0.1", port, 1, timeoutMs}, mapOf(kMap), [this] { return now; }) {}
  // The failure's reason; the test fails when the call succeeds.
  std::string failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const PlcFailure& f) {
      return f.what();
    }
    ADD_FAILURE() << "the call did not fail";
    return "";
  }
  std::int64_t now = 0;
  ModbusPlc plc;
};

double msOf(const std::function<void()>& call) {
  auto t0 = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(ModbusLink, EachCallIsOneRequestOnThePlcsPresentValues) {
  ServerProcess server;
  PlcSide side(server.port());
  Link link(server.port());

  side.setRegister(10, 0x8000);
  EXPECT_EQ(link.plc.read(u"state"), Variant::i2(-32768));
  side.setRegister(10, 3);
  EXPECT_EQ(link.plc.read(u"state"), Variant::i2(3));
  link.plc.write(u"state", Variant::i2(-3));
  EXPECT_EQ(side.reg(10), 0xFFFD);
  // Anything that converts to a 16-bit integer is written.
  link.plc.write(u"state", Variant::str(u"52"));
  EXPECT_EQ(side.reg(10), 52);

  EXPECT_EQ(link.plc.read(u"flag"), Variant::boolean(false));
  side.setCoil(3, true);
  EXPECT_EQ(link.plc.read(u"flag"), Variant::boolean(true));
  link.plc.write(u"flag", Variant::i2(0));
  EXPECT_FALSE(side.coil(3));
  link.plc.write(u"flag", Variant::i2(7));
  EXPECT_TRUE(side.coil(3));

  // A Boolean in a register: 0 false, anything else true; true written as 1.
  for (std::uint16_t held : {1, 2, 0xFFFF}) {
    side.setRegister(11, held);
    EXPECT_EQ(link.plc.read(u"word"), Variant::boolean(true)) << held;
  }
  side.setRegister(11, 0);
  EXPECT_EQ(link.plc.read(u"word"), Variant::boolean(false));
  for (auto [written, held] : {std::pair{Variant::boolean(true), 1}, std::pair{Variant::boolean(false), 0},
                               std::pair{Variant::i2(0), 0}, std::pair{Variant::i2(-1), 0xFFFF}}) {
    link.plc.write(u"word", written);
    EXPECT_EQ(side.reg(11), held) << written.describe();
  }

  side.setText(20, 3, "Lot 7");
  EXPECT_EQ(link.plc.read(u"text"), Variant::str(u"Lot 7"));
  link.plc.write(u"text", Variant::str(u"K\u00E4se!"));
  EXPECT_EQ(side.regs(20, 3), (std::vector<std::uint16_t>{0x4BE4, 0x7365, 0x2100}));
  link.plc.write(u"text", Variant::str(u""));
  EXPECT_EQ(side.text(20, 3), "");

  link.plc.beginPass();
  LinkStatus s = link.plc.status();
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.address, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(s.roundTripMs);
  EXPECT_EQ(s.lastError, "");
  ASSERT_EQ(s.lastPass.size(), 9u);
  EXPECT_EQ(utf8(s.lastPass[8].name), "text");
  EXPECT_EQ(s.lastPass[8].value, Variant::str(u"Lot 7"));
}

TEST(ModbusLink, RefusesWhatItCannotWriteAndLeavesThePlcAsItWas) {
  ServerProcess server;
  PlcSide side(server.port());
  Link link(server.port());
  side.setText(20, 3, "old");
  side.setRegister(10, 9);
  struct Row {
    const char* name;
    Variant value;
    const char* reason;
  };
  const Row rows[] = {
      {"text", Variant::str(u"seven!!"), "text of 7 characters does not fit in 3 registers (at most 6): nothing written to hr 20-22"},
      {"text", Variant::str(u"\u0394"), "character U+0394 at position 1 is not in Windows-1252"},
      {"text", Variant::array({Variant::str(u"a")}), "is no text"},
      {"state", Variant::str(u"x"), "the value \"x\" does not convert to a 16-bit integer"},
      {"state", Variant::i4(40000), "does not convert to a 16-bit integer"},
      {"nope", Variant::i2(1), "no such variable in the map"},
  };
  for (const Row& r : rows) {
    std::string reason = link.failure([&] { link.plc.write(u16(r.name), r.value); });
    EXPECT_NE(reason.find(r.reason), std::string::npos) << reason;
    // A name the map lacks is no failure of the link: the status names it instead.
    if (std::string(r.name) != "nope") {
      EXPECT_EQ(link.plc.status().lastError, reason);
    }
  }
  EXPECT_EQ(side.text(20, 3), "old");
  EXPECT_EQ(side.reg(10), 9);
  EXPECT_EQ(link.failure([&] { link.plc.read(u"nope"); }), "no such variable in the map");
  EXPECT_EQ(link.plc.status().unmapped, std::vector<String>{u"nope"});
  // The text refused last stays named until a write of it succeeds.
  EXPECT_EQ(link.plc.status().refusedTexts.at(u"text"), "character U+0394 at position 1 is not in Windows-1252");
  link.plc.write(u"text", Variant::str(u"ok"));
  EXPECT_TRUE(link.plc.status().refusedTexts.empty());
}

TEST(ModbusLink, AnExceptionOfThePlcIsReportedAndTheLinkStands) {
  ServerProcess server;
  Link link(server.port());
  std::string reason = link.failure([&] { link.plc.read(u"beyond"); });
  EXPECT_NE(reason.find("Modbus exception 2"), std::string::npos) << reason;
  EXPECT_NE(reason.find("reading hr 5000"), std::string::npos) << reason;
  EXPECT_TRUE(link.plc.status().connected);
  EXPECT_EQ(link.plc.read(u"state"), Variant::i2(0));
}

TEST(ModbusLink, WaitsLongerAfterEachFailedConnectionAndReconnectsByItself) {
  ServerProcess server;
  Link link(server.port());
  EXPECT_EQ(link.plc.read(u"state"), Variant::i2(0));
  server.down();

  // The request on the dropped connection fails; so does the next attempt.
  EXPECT_FALSE(link.failure([&] { link.plc.read(u"state"); }).empty());
  EXPECT_FALSE(link.plc.status().connected);
  const std::string refused = "cannot connect to 127.0.0.1:" + std::to_string(server.port());
  std::int64_t wait = 1000;
  for (int round = 0; round < 6; ++round) {
    // Until the wait is over no attempt is made, the call fails at once.
    std::string waiting = link.failure([&] { link.plc.read(u"state"); });
    EXPECT_NE(waiting.find("next attempt in " + std::to_string(wait / 1000) + " s"), std::string::npos) << waiting;
    // The wait names why the link went down, not a later refused value.
    if (round > 0) {
      EXPECT_NE(waiting.find("(" + refused), std::string::npos) << waiting;
    }
    EXPECT_EQ(link.plc.status().retryInMs, wait);
    link.now += wait - 1;
    EXPECT_NE(link.failure([&] { link.plc.read(u"state"); }).find("next attempt in 1 s"), std::string::npos);
    link.now += 1;
    std::string attempt = link.failure([&] { link.plc.write(u"flag", Variant::i2(0)); });
    EXPECT_NE(attempt.find(refused), std::string::npos) << attempt;
    EXPECT_EQ(link.plc.status().lastError, attempt);
    link.failure([&] { link.plc.write(u"state", Variant::str(u"x")); });
    wait = std::min<std::int64_t>(wait * 2, 30000);
  }
  EXPECT_EQ(wait, 30000);

  server.up();
  link.now += 29999;
  link.failure([&] { link.plc.read(u"state"); });
  link.now += 1;
  link.plc.write(u"state", Variant::i2(4));
  EXPECT_TRUE(link.plc.status().connected);
  EXPECT_EQ(link.plc.read(u"state"), Variant::i2(4));
  // A success starts the back-off over.
  server.down();
  link.failure([&] { link.plc.read(u"state"); });
  EXPECT_EQ(link.plc.status().retryInMs, 1000);
  // Retried by hand: the attempt is made at once, and its failure waits the longer time.
  link.plc.retryNow();
  EXPECT_EQ(link.plc.status().retryInMs, 0);
  EXPECT_NE(link.failure([&] { link.plc.read(u"state"); }).find(refused), std::string::npos);
  EXPECT_EQ(link.plc.status().retryInMs, 2000);
}

// A full connection table: the PLC accepts and closes at once. Each kind of
// request says so instead of the system's text for the error number.
TEST(ModbusLink, APlcThatClosesTheConnectionAtOnceIsSaidToHaveClosedIt) {
  ServerProcess server("closing");
  Link link(server.port());
  struct Row {
    std::function<void()> call;
    const char* where;
  };
  const Row rows[] = {{[&] { link.plc.read(u"flag"); }, "reading coil 3"},
                      {[&] { link.plc.read(u"state"); }, "reading hr 10"},
                      {[&] { link.plc.write(u"text", Variant::str(u"ab")); }, "writing hr 20-22"}};
  for (const Row& r : rows) {
    const std::string reason = link.failure(r.call);
    EXPECT_EQ(reason, std::string("the PLC closed the connection at once (is its connection table full?) ") + r.where) << reason;
    link.now += 100000;
  }
}

TEST(ModbusLink, AServerThatMisbehavesCostsAtMostTheTimeOutPerCall) {
  constexpr int kTimeoutMs = 200;
  for (const char* mode : {"silent", "short", "truncated"}) {
    ServerProcess server(mode);
    Link link(server.port(), kTimeoutMs);
    const std::function<void()> calls[] = {[&] { link.plc.read(u"state"); }, [&] { link.plc.read(u"flag"); },
                                           [&] { link.plc.read(u"text"); }, [&] { link.plc.write(u"flag", Variant::i2(0)); },
                                           [&] { link.plc.write(u"text", Variant::str(u"ab")); }};
    for (const auto& call : calls) {
      std::string reason;
      // The slack is for a loaded machine; a wait per byte (half a second
      // in libmodbus by default) or a second request would pass it.
      EXPECT_LT(msOf([&] { reason = link.failure(call); }), kTimeoutMs + 250) << mode;
      EXPECT_FALSE(reason.empty()) << mode;
      // Until the back-off ends, the next call does not wait at all.
      EXPECT_NE(link.failure(call).find("next attempt in"), std::string::npos) << mode;
      link.now += 1000;
    }
  }
}

}  // namespace
}  // namespace kw::modbus
