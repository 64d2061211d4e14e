// The real control, in virtual time, with its PLC on a Modbus server: the
// test plays the PLC's program as a second client of the same server.
#include <gtest/gtest.h>

#include <cmath>

#include "common/control_world.h"
#include "control/names.h"
#include "modbus/modbus_plc.h"
#include "modbus/plc_map_template.h"
#include "modbus/plc_side.h"
#include "modbus/server_process.h"
#include "sim/sim_calls.h"

namespace kw::modbus {
namespace {

using testing::PlcSide;
using testing::ServerProcess;

// The map that plc-map makes for M1 1 from 100: state hr 100, send flag
// coil 100, read request coil 101, text b.l at hr 101 + 10 × (3(b-1) + l-1).
constexpr int kState = 100, kSend = 100, kRead = 101, kRegisters = 10;
int textAt(int block, int line) { return 101 + kRegisters * (3 * (block - 1) + line - 1); }

const String kTemplate = u"M1_OCR_1\\OcrCodeTemplate";

Map machineMap() {
  std::string text;
  if (auto reason = mapTemplate(Layout{u"M1", 1, 100, kRegisters}, text)) ADD_FAILURE() << *reason;
  Map map;
  if (auto error = parseMap(text, map)) ADD_FAILURE() << error->describe();
  return map;
}

struct ModbusControl {
  ModbusControl() : side(server.port()) {
    plc = std::make_shared<ModbusPlc>(Endpoint{"127.0.0.1", server.port(), 1, 300}, machineMap(),
                                      [this] { return std::llround(w.host.now() * 86400000.0); });
    w.world.server().setPlcStore(plc);
    w.ini("TimerNewConnection=0\r\nTimerTestConnection=2\r\n");
    w.world.plant().stationStatus = 1;
    w.world.plant().server.set(kTemplate, Variant::array({Variant::str(u"KW 4711\r\nCharge 0815\r\nLinie 1"),
                                                          Variant::str(u"OCR\r\nSim\r\nStation")}));
    w.init();
  }
  // Ticks until the condition holds, at most n ticks; whether it held.
  template <class Condition>
  bool tickUntil(Condition done, int n = 20) {
    for (int i = 0; i < n; ++i) {
      if (done()) return true;
      w.tick();
    }
    return done();
  }
  std::vector<std::string> reportDescriptions() {
    std::vector<std::string> out;
    for (const auto& r : w.world.errors().reports()) out.push_back(utf8(r.description));
    return out;
  }

  ServerProcess server;  // outlives the control, whose teardown writes state 0
  PlcSide side;
  testing::ControlWorld w;
  std::shared_ptr<ModbusPlc> plc;
};

TEST(ModbusHandshake, TheStateReaches3WithTheStationReadyAnd50PlusItsStatusOtherwise) {
  ModbusControl m;
  EXPECT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }));
  EXPECT_EQ(m.w.control->Daten.Schritt, 30);
  for (std::int32_t status : {4, 0, 2, 1}) {
    m.w.world.plant().stationStatus = status;
    const int expected = status == 1 ? 3 : 50 + status;
    EXPECT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == expected; })) << status;
  }
  EXPECT_TRUE(m.reportDescriptions().empty());
  // The teardown leaves state 0 in the PLC.
  m.w.control.reset();
  EXPECT_EQ(m.side.reg(kState), 0);
}

TEST(ModbusHandshake, AReadRequestIsServedWithTheTemplatesSixLines) {
  ModbusControl m;
  ASSERT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }));
  m.side.setText(textAt(2, 3), kRegisters, "old");
  m.side.setCoil(kRead, true);
  EXPECT_TRUE(m.tickUntil([&] { return !m.side.coil(kRead); }, 3));
  const char* lines[2][3] = {{"KW 4711", "Charge 0815", "Linie 1"}, {"OCR", "Sim", "Station"}};
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(m.side.text(textAt(b, l), kRegisters), lines[b - 1][l - 1]);
  EXPECT_TRUE(m.reportDescriptions().empty());
}

TEST(ModbusHandshake, SixTextsWithTheSendFlagBecomeTheTemplate) {
  ModbusControl m;
  ASSERT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }));
  const char* texts[2][3] = {{"A1", " A2 ", "A3"}, {"B1", "", "B3"}};
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) m.side.setText(textAt(b, l), kRegisters, texts[b - 1][l - 1]);
  m.side.setCoil(kSend, true);
  EXPECT_TRUE(m.tickUntil([&] { return !m.side.coil(kSend); }, 3));
  EXPECT_EQ(m.w.world.plant().server.get(kTemplate),
            Variant::array({Variant::str(u"A1\r\n A2 \r\nA3"), Variant::str(u"B1\r\n\r\nB3")}));
  EXPECT_TRUE(m.reportDescriptions().empty());
}

TEST(ModbusHandshake, APlcServerThatGoesAwayInASendIsReportedAndTheSendIsServedWhenItIsBack) {
  ModbusControl m;
  ASSERT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }));
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) m.side.setText(textAt(b, l), kRegisters, "T" + std::to_string(b) + std::to_string(l));
  m.side.setCoil(kSend, true);
  // The transfer lets the host process messages after it has seen the flag:
  // the server goes down there, before the six texts are read.
  m.w.host.onMessages([&] { m.server.down(); });
  m.w.tick();
  const Variant before = Variant::array({Variant::str(u"KW 4711\r\nCharge 0815\r\nLinie 1"),
                                         Variant::str(u"OCR\r\nSim\r\nStation")});
  EXPECT_EQ(m.w.world.plant().server.get(kTemplate), before);
  auto failed = m.reportDescriptions();
  ASSERT_FALSE(failed.empty());
  // The first failed call is the first text, with the link's reason.
  EXPECT_EQ(failed[0].rfind("ReadValue \"Ch-1.M1_T_OCR<.mM1_ocr_text1_11>\": ", 0), 0u) << failed[0];
  EXPECT_NE(failed[0].find("reading hr 101-110"), std::string::npos) << failed[0];
  EXPECT_EQ(utf8(m.w.world.errors().reports()[0].source), "VSX");
  EXPECT_EQ(m.w.world.errors().reports()[0].number, hresult::Fail);
  EXPECT_FALSE(m.plc->status().connected);

  // A few passes without the PLC: every call fails, none waits.
  m.w.tick(3);
  EXPECT_GT(m.reportDescriptions().size(), failed.size());

  m.server.up();
  m.side.reconnect();
  EXPECT_TRUE(m.side.coil(kSend));
  EXPECT_TRUE(m.tickUntil([&] { return !m.side.coil(kSend); }, 40));
  EXPECT_EQ(m.w.world.plant().server.get(kTemplate),
            Variant::array({Variant::str(u"T11\r\nT12\r\nT13"), Variant::str(u"T21\r\nT22\r\nT23")}));
  EXPECT_TRUE(m.plc->status().connected);
  EXPECT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }, 20));
}

TEST(ModbusHandshake, ATextTooLongForItsRegistersIsRefusedAndTheRegistersKeepTheirContent) {
  ModbusControl m;
  ASSERT_TRUE(m.tickUntil([&] { return m.side.reg(kState) == 3; }));
  m.w.world.plant().server.set(kTemplate, Variant::array({Variant::str(u"short\r\n123456789012345678901\r\nend"),
                                                          Variant::str(u"x\r\ny\r\nz")}));
  m.side.setText(textAt(1, 2), kRegisters, "old");
  m.side.setCoil(kRead, true);
  EXPECT_TRUE(m.tickUntil([&] { return !m.reportDescriptions().empty(); }, 3));
  EXPECT_EQ(m.side.text(textAt(1, 2), kRegisters), "old");
  EXPECT_EQ(m.side.text(textAt(1, 1), kRegisters), "short");
  EXPECT_EQ(m.side.text(textAt(1, 3), kRegisters), "end");
  EXPECT_EQ(m.side.text(textAt(2, 3), kRegisters), "z");
  // Not every line reached the PLC, so the request stays set for the PLC to see.
  EXPECT_TRUE(m.side.coil(kRead));
  for (const std::string& r : m.reportDescriptions())
    EXPECT_EQ(r, "WriteValue \"Ch-1.M1_T_OCR<.mM1_ocr_text1_12>\": text of 21 characters does not fit in "
                 "10 registers (at most 20): nothing written to hr 111-120");
}

}  // namespace
}  // namespace kw::modbus
