// One pass of the cycle in step 30 with the PLC on a Modbus TCP server on
// loopback (pymodbus, started here on 127.0.0.1), beside the Modbus requests
// that this pass must make (the send flag twice, the read request, the
// state register) made directly with libmodbus on the same server, in
// interleaved pairs. The pass's PLC calls are checked against the floor's
// before it is timed.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "bench/pairs.h"
#include "modbus/modbus_plc.h"
#include "modbus/plc_map_template.h"
#include "tests/modbus/server_process.h"
#include "transfer/plc_names.h"

namespace kw::bench {
namespace {

constexpr int kBase = 100;

// One server for the whole run, stopped by its process id at the end.
testing::ServerProcess& server() {
  static testing::ServerProcess process("modbus", 600);
  return process;
}

modbus::Map machineMap() {
  std::string text;
  modbus::mapTemplate(modbus::Layout{u"M1", 1, kBase, 10}, text);
  modbus::Map map;
  modbus::parseMap(text, map);
  return map;
}

struct ModbusControl {
  explicit ModbusControl(const std::string& name) : w(name) {
    plc = std::make_shared<modbus::ModbusPlc>(modbus::Endpoint{"127.0.0.1", server().port(), 1, 300}, machineMap(),
                                              [this] { return std::llround(w.host.now() * 86400000.0); });
    w.server.setPlcStore(plc);
    ocr = std::make_unique<OCR>(w.env);
    const String ini = ocr->iniFile();
    w.host.privateProfile().writeString(u"General", u"TimerNewConnection", u"0", ini);
    w.server.plant().stationStatus = 1;
    w.server.plant().server.set(u"M1_OCR_1\\OcrCodeTemplate",
                                Variant::array({Variant::str(u"a\r\nb\r\nc"), Variant::str(u"d")}));
    plc->write(plcSendFlagName(u"M1", 1), Variant::i2(0));
    plc->write(plcReadRequestName(u"M1", 1), Variant::i2(0));
    std::int16_t nr = 1, akt = 1;
    String mb = u"M1";
    ocr->Init(nr, akt, mb, true);
    for (int i = 0; i < 6; ++i) w.host.advance(1000);
  }
  ~ModbusControl() { ocr.reset(); }
  bool steady() const {
    return ocr->Daten.Schritt == 30 && ocr->Daten.Zustand == 1 && ocr->Daten.AlleSenden == 0 &&
           plc->status().connected && w.errors.reports().empty();
  }
  // The PLC variables one pass reads, in order.
  std::vector<String> readsOfOnePass() {
    plc->beginPass();
    ocr->Timer_Timer();
    plc->beginPass();
    std::vector<String> names;
    for (const auto& r : plc->status().lastPass) names.push_back(r.name);
    return names;
  }
  BenchWorld w;
  std::shared_ptr<modbus::ModbusPlc> plc;
  std::unique_ptr<OCR> ocr;
};

// The Modbus requests of one pass, made directly on a connection of its own.
struct ModbusFloor {
  ModbusFloor() : ctx(modbus_new_tcp("127.0.0.1", server().port())) {
    connected = ctx && modbus_connect(ctx) == 0;
  }
  ~ModbusFloor() {
    if (!ctx) return;
    modbus_close(ctx);
    modbus_free(ctx);
  }
  void operator()() {
    failed += modbus_read_bits(ctx, kBase, 1, &bit) != 1;
    failed += modbus_read_bits(ctx, kBase, 1, &bit) != 1;
    failed += modbus_read_bits(ctx, kBase + 1, 1, &bit) != 1;
    failed += modbus_read_registers(ctx, kBase, 1, &reg) != 1;
    benchmark::DoNotOptimize(bit + reg);
  }
  modbus_t* ctx;
  bool connected = false;
  std::uint8_t bit = 0;
  std::uint16_t reg = 0;
  int failed = 0;
};

constexpr int kModbusBatch = 10;

// The pass against its requests, in interleaved pairs of batches, so that
// the server's and the machine's load falls on both alike.
void BM_ModbusPass(benchmark::State& state) {
  ModbusControl c("modbus_pass");
  if (!c.steady()) return state.SkipWithError("the control did not reach step 30 on the Modbus PLC");
  const std::vector<String> floorReads = {plcSendFlagName(u"M1", 1), plcSendFlagName(u"M1", 1),
                                          plcReadRequestName(u"M1", 1), plcVariableName(u"M1", u"_ocr_zustand", 1)};
  if (c.readsOfOnePass() != floorReads) return state.SkipWithError("the pass read other PLC variables than the floor");
  ModbusFloor floor;
  if (!floor.connected) return state.SkipWithError("libmodbus did not connect");
  runPairs(state, "BM_ModbusPass", kModbusBatch, Half{nullptr, [&] { c.ocr->Timer_Timer(); }},
           Half{nullptr, [&] { floor(); }});
  if (floor.failed) state.SkipWithError("a request of the floor failed");
  if (!c.steady()) state.SkipWithError("the control left step 30");
}
BENCHMARK(BM_ModbusPass)->Iterations(300)->UseManualTime();

InterleavedRegistrar modbusPass("one pass in step 30 against a Modbus PLC on loopback", "BM_ModbusPass",
                                "the same requests with libmodbus", 1.3);

}  // namespace
}  // namespace kw::bench
