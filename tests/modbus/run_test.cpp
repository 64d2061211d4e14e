// `kw_ocr run --plc` and `kw_ocr plc-map` as a user types them, in a folder
// of their own: the map that plc-map prints drives a headless run against
// the Modbus server, while a second client plays the PLC's program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/temp_folder.h"
#include "control/names.h"
#include "host/command_line.h"
#include "host/live_run.h"
#include "modbus/plc_map.h"
#include "modbus/plc_side.h"
#include "modbus/server_process.h"
#include "transfer/plc_names.h"

namespace kw::cli {
namespace {

using kw::testing::PlcSide;
using kw::testing::ServerProcess;

struct Call {
  int code;
  std::string out, err;
};

Call call(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = runCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlcRun : public ::testing::Test {
 protected:
  PlcRun() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
  ~PlcRun() override { std::filesystem::current_path(previous_); }

  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }

  // The map of M1 1 from register and coil 100, written by plc-map itself; the lines of
  // `replace` swapped, for a PLC program laid out otherwise.
  void writeMap(const std::string& name, const std::vector<std::string>& more = {},
                const std::vector<std::pair<std::string, std::string>>& replace = {}) {
    std::vector<std::string> args = {"plc-map", "--name", "M1", "--machine", "1", "--base", "100"};
    args.insert(args.end(), more.begin(), more.end());
    Call c = call(args);
    ASSERT_EQ(c.code, 0) << c.err;
    for (const auto& [from, to] : replace) {
      auto at = c.out.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      c.out.replace(at, from.size(), to);
    }
    std::ofstream(path(name), std::ios::binary) << c.out;
  }

  kw::testing::TempFolder folder_;
  std::filesystem::path previous_;
};

TEST(PlcMapCommand, PrintsAMapThatTheMapParserTakesBack) {
  Call c = call({"plc-map", "--name", "Presse", "--machine", "7", "--base", "300", "--text-registers", "4"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_EQ(c.err, "");
  modbus::Map map;
  auto error = modbus::parseMap(c.out, map);
  ASSERT_FALSE(error) << error->describe() << "\n" << c.out;
  ASSERT_EQ(map.entries().size(), 9u) << c.out;
  struct Row {
    String name;
    modbus::Area area;
    int address;
    modbus::Type type;
    int count;
  };
  using modbus::Area;
  using modbus::Type;
  std::vector<Row> rows = {
      {plcVariableName(u"Presse", u"_ocr_zustand", 7), Area::HoldingRegister, 300, Type::Int16, 1},
      {plcSendFlagName(u"Presse", 7), Area::Coil, 300, Type::Bool, 1},
      {plcReadRequestName(u"Presse", 7), Area::Coil, 301, Type::Bool, 1},
  };
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l)
      rows.push_back({plcTextName(u"Presse", 7, b, l), Area::HoldingRegister, 301 + 4 * (3 * (b - 1) + l - 1),
                      Type::Text, 4});
  for (const Row& r : rows) {
    const modbus::Entry* e = map.find(r.name);
    ASSERT_TRUE(e) << utf8(r.name) << " missing in\n" << c.out;
    EXPECT_EQ(e->area, r.area) << utf8(r.name);
    EXPECT_EQ(e->address, r.address) << utf8(r.name);
    EXPECT_EQ(e->type, r.type) << utf8(r.name);
    EXPECT_EQ(e->count, r.count) << utf8(r.name);
  }

  Call help = call({"plc-map", "--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* m : {"--name MB", "--machine NR", "--base ADDRESS", "--text-registers N"})
    EXPECT_TRUE(has(help.out, m)) << m << " in\n" << help.out;
}

TEST_F(PlcRun, OptionsThatCannotStartTheLinkStopTheRunWithOneLine) {
  writeMap("m1.map");
  std::filesystem::create_directory(path("folder.map"));
  std::ofstream(path("bad.map")) << "# map\nCh-1.x = hr 1 int16\nCh-1.y = coil 70000 bool\n";
  std::ofstream(path("big.map")).close();
  std::filesystem::resize_file(path("big.map"), modbus::kMaxMapBytes + 1);
  const std::vector<std::string> plc = {"run", "--ticks", "0", "--plc", "modbus://127.0.0.1:1"};
  struct Row {
    std::vector<std::string> more;
    std::string message;
  };
  for (const Row& r :
       {Row{{"--plc-map", "missing.map"}, "kw_ocr: --plc-map: missing.map: cannot be read (no such file)"},
        Row{{"--plc-map", "folder.map"}, "kw_ocr: --plc-map: folder.map: is a folder"},
        Row{{"--plc-map", "/dev/zero"}, "kw_ocr: --plc-map: /dev/zero: is not a regular file"},
        Row{{"--plc-map", "big.map"}, "kw_ocr: --plc-map: big.map: is larger than 1 MiB"},
        Row{{"--plc-map", "bad.map"}, "kw_ocr: --plc-map: bad.map: line 3: "},
        Row{{"--plc-map", "m1.map", "--record", "r.scenario"}, "kw_ocr: --record cannot be used with --plc"}}) {
    std::vector<std::string> args = plc;
    args.insert(args.end(), r.more.begin(), r.more.end());
    Call c = call(args);
    EXPECT_EQ(c.code, 2) << r.message;
    EXPECT_EQ(c.err.rfind(r.message, 0), 0u) << c.err;
    EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
    EXPECT_EQ(c.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(path("r.scenario")));
}

TEST_F(PlcRun, ServesTheReadRequestOfARealPlcAndShowsTheLink) {
  writeMap("m1.map");
  ServerProcess server;
  // Addresses of the map above: state hr 100, read request coil 101, the texts from hr 101, 10 registers each.
  constexpr int kState = 100, kRead = 101, kRegisters = 10;
  PlcSide plc(server.port());
  plc.setRegister(kState, 77);
  plc.setCoil(kRead, true);

  // The PLC's program watches its state register while the control runs.
  std::atomic<bool> running{true}, sawReady{false};
  std::thread watcher([&] {
    PlcSide watch(server.port());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running && !sawReady && std::chrono::steady_clock::now() < deadline) {
      if (watch.reg(kState) == 3) sawReady = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::string address = "modbus://127.0.0.1:" + std::to_string(server.port());
  Call c = call({"run", "--plc", address, "--plc-map", "m1.map", "--ticks", "4"});
  running = false;
  watcher.join();
  ASSERT_EQ(c.code, 0) << c.err;

  EXPECT_TRUE(sawReady) << "the state register never held 3 (connected, station ready)";
  EXPECT_FALSE(plc.coil(kRead)) << "the control did not clear the read request";
  const char* lines[] = {"KW 4711", "Charge 0815", "Linie 1", "OCR", "Sim", "Station"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plc.text(101 + kRegisters * i, kRegisters), lines[i]) << "text " << i;
  // Leaving, the control tells the PLC it is gone.
  EXPECT_EQ(plc.reg(kState), 0);

  // The panel shows the link and what the last pass read, not the memory store.
  EXPECT_TRUE(has(c.out, "PLC " + address + " unit 1")) << c.out;
  EXPECT_TRUE(has(c.out, "connected, last request ")) << c.out;
  EXPECT_TRUE(has(c.out, "Ch-1.M1_T_OCR<.mM1_ocr_send1> = false")) << c.out;
  EXPECT_FALSE(has(c.out, "read request ")) << c.out;
}

TEST_F(PlcRun, TheKeysAndEditsWriteToThePlcAndARefusedWriteIsTheNote) {
  writeMap("m1.map");
  ServerProcess server;
  constexpr int kSend = 100, kRegisters = 10;
  PlcSide plc(server.port());
  live::Options o;
  o.plc = live::PlcOptions{"127.0.0.1", server.port(), path("m1.map"), 1, 300};
  o.ticks = 0;  // no pass of the control: what the PLC holds afterwards is what the keys wrote
  const std::string tooLong(21, 'X');
  o.input = {{0, "s"}, {0, "etext 1.2 \"" + tooLong + "\"\r"}};
  std::ostringstream out, err;
  ASSERT_EQ(live::run(o, out, err), 0) << err.str();
  EXPECT_TRUE(plc.coil(kSend));
  EXPECT_EQ(plc.text(101, kRegisters), "PLC 1 text 1.1");
  EXPECT_EQ(plc.text(101 + kRegisters * 5, kRegisters), "PLC 1 text 2.3");
  // Too long for ten registers: refused, and the register keeps the text of the key.
  EXPECT_EQ(plc.text(101 + kRegisters, kRegisters), "PLC 1 text 1.2");
  EXPECT_TRUE(has(out.str(), "PLC write of Ch-1.M1_T_OCR<.mM1_ocr_text1_12>")) << out.str();
  EXPECT_FALSE(has(out.str(), "done: ")) << out.str();

  // A PLC that cannot be reached: s says that it offered nothing.
  server.down();
  o.input = {{0, "s"}};
  std::ostringstream downOut, downErr;
  ASSERT_EQ(live::run(o, downOut, downErr), 0) << downErr.str();
  EXPECT_TRUE(has(downOut.str(), "Note     the offer was not made (the send flag is not")) << downOut.str();
}

// An edit of the user's own that is too long: the warning names the edit,
// not the control, and says nothing of a read request (it was 0).
TEST_F(PlcRun, ARefusedEditIsWarnedOfAsTheEditsWrite) {
  writeMap("m1.map");
  ServerProcess server;
  live::Options o;
  o.plc = live::PlcOptions{"127.0.0.1", server.port(), path("m1.map"), 1, 300};
  o.ticks = 0;
  o.input = {{0, "etext 1.2 \"" + std::string(21, 'X') + "\"\r"}};
  std::ostringstream out, err;
  ASSERT_EQ(live::run(o, out, err), 0) << err.str();
  // The view wraps a long warning under its label.
  std::string view = out.str();
  for (std::size_t at; (at = view.find("\n          ")) != std::string::npos;) view.replace(at, 11, " ");
  for (std::size_t at; (at = view.find("  ")) != std::string::npos;) view.replace(at, 2, " ");
  EXPECT_TRUE(has(view, " warning: Ch-1.M1_T_OCR<.mM1_ocr_text1_12>: text of 21 characters does not fit in 10 "
                        "registers (at most 20): your edit's write is refused, the PLC keeps its old text\n"))
      << view;
  EXPECT_FALSE(has(view, "the control's write is refused")) << view;
}

// Texts with a line break, sent by the PLC: the control reads them only in
// the pass that takes the offer, yet the warning stays while the PLC holds
// them, into the final view.
TEST_F(PlcRun, ALineBreakInAPlcTextIsWarnedOfWhileThePlcHoldsIt) {
  writeMap("m1.map");
  ServerProcess server;
  PlcSide plc(server.port());
  constexpr int kSend = 100, kTexts = 101;
  plc.setText(kTexts, 10, "A\r\nB");
  plc.setCoil(kSend, true);
  const std::string address = "modbus://127.0.0.1:" + std::to_string(server.port());
  Call c = call({"run", "--plc", address, "--plc-map", "m1.map", "--ticks", "6"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_FALSE(plc.coil(kSend)) << "the offer was not taken";
  EXPECT_TRUE(has(c.out, " warning: Ch-1.M1_T_OCR<.mM1_ocr_text1_11> holds CR or LF: the next send changes")) << c.out;
}

TEST_F(PlcRun, AMapForAnotherMachineStopsTheStartAndNamesEveryMissingVariable) {
  writeMap("m1.map", {}, {{"Ch-1.M1_T_OCR<.mM1_ocr_zustand1> = hr 100 int16\n", ""}});
  Call m2 = call({"plc-map", "--name", "M1", "--machine", "2", "--base", "100"});
  std::ofstream(path("m2.map"), std::ios::binary) << m2.out;
  const std::vector<std::string> plc = {"run", "--ticks", "0", "--plc", "modbus://127.0.0.1:1", "--plc-map"};
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };

  std::vector<std::string> args = plc;
  args.push_back("m2.map");
  Call c = call(args);
  EXPECT_EQ(c.code, 2);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(lines(c.err), 10) << c.err;
  EXPECT_TRUE(has(c.err, "kw_ocr: --plc-map: m2.map has no entry for the state Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\n"))
      << c.err;
  EXPECT_TRUE(has(c.err, "has no entry for text 2.3 Ch-1.M1_T_OCR<.mM1_ocr_text1_23>\n")) << c.err;
  EXPECT_TRUE(has(c.err, "kw_ocr: --plc-map: m2.map is not a map of machine M1 1 (--plc-allow-missing starts anyway)\n"))
      << c.err;

  args = plc;
  args.push_back("m1.map");
  c = call(args);
  EXPECT_EQ(c.code, 2);
  EXPECT_EQ(c.err,
            "kw_ocr: --plc-map: m1.map has no entry for the state Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\n"
            "kw_ocr: --plc-map: m1.map is not a map of machine M1 1 (--plc-allow-missing starts anyway)\n");

  // Allowed, the run starts; the panel names the variable that the control asked for in vain.
  args.push_back("--plc-allow-missing");
  args[2] = "1";
  c = call(args);
  EXPECT_EQ(c.code, 0) << c.err;
  EXPECT_EQ(lines(c.err), 1) << c.err;
  EXPECT_TRUE(has(c.out, "no such variable in the map:")) << c.out;
  EXPECT_FALSE(has(c.out, "not connected: ")) << c.out;
}

TEST_F(PlcRun, AnIntHandshakeWordHolding1IsNamedInTheWarningAndAsABooleanRegisterItIsTrue) {
  constexpr int kWord = 200;
  const std::string sendLine = "Ch-1.M1_T_OCR<.mM1_ocr_send1> = coil 100 bool";
  writeMap("int.map", {}, {{sendLine, "Ch-1.M1_T_OCR<.mM1_ocr_send1> = hr 200 int16"}});
  writeMap("bool.map", {}, {{sendLine, "Ch-1.M1_T_OCR<.mM1_ocr_send1> = hr 200 bool"}});
  ServerProcess server;
  PlcSide plc(server.port());
  const std::string address = "modbus://127.0.0.1:" + std::to_string(server.port());

  plc.setRegister(kWord, 1);
  // The third pass is the first of the data exchange.
  Call c = call({"run", "--plc", address, "--plc-map", "int.map", "--ticks", "4"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_TRUE(has(c.out, " warning: Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:1 is neither true nor false: the control ignores"))
      << c.out;
  EXPECT_EQ(plc.reg(kWord), 1) << "the control took an integer 1 as its send flag";

  // Read as a Boolean, the same word offers the texts: the control takes them and clears it.
  plc.setText(101, 10, "A1");
  c = call({"run", "--plc", address, "--plc-map", "bool.map", "--ticks", "4"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_EQ(plc.reg(kWord), 0);
  EXPECT_FALSE(has(c.out, "warning")) << c.out;
  EXPECT_TRUE(has(c.out, "| A1")) << c.out;
}

TEST_F(PlcRun, ATextTooLongForItsRegistersIsNamedWithItsLengthAndTheRequestStaysSet) {
  // Four registers a text: "Charge 0815", line 2 of the template, has eleven characters.
  writeMap("short.map", {"--text-registers", "4"});
  ServerProcess server;
  PlcSide plc(server.port());
  constexpr int kRead = 101, kTexts = 101;
  plc.setText(kTexts + 4, 4, "old");
  plc.setCoil(kRead, true);
  const std::string address = "modbus://127.0.0.1:" + std::to_string(server.port());
  Call c = call({"run", "--plc", address, "--plc-map", "short.map", "--ticks", "3"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_EQ(plc.text(kTexts, 4), "KW 4711");
  EXPECT_EQ(plc.text(kTexts + 4, 4), "old");
  EXPECT_TRUE(plc.coil(kRead)) << "the request was cleared though a text was not written";
  EXPECT_TRUE(has(c.out, " warning: Ch-1.M1_T_OCR<.mM1_ocr_text1_12>: text of 11 characters does not fit in 4"))
      << c.out;
  // The refused write reached the error-message component.
  EXPECT_FALSE(has(c.out, "error reports: none")) << c.out;
  EXPECT_TRUE(has(c.out, "at OCR.Timer_Timer.SonderDatenVSXtoPLC")) << c.out;
}

TEST_F(PlcRun, ASlowPassIsMarkedAndAKeyTypedDuringItStillActs) {
  writeMap("m1.map");
  // 150 ms an answer: a pass of the data exchange, with its dozen requests, takes well over a second.
  ServerProcess server("modbus", 60, 150);
  PlcSide plc(server.port());
  constexpr int kRead = 101;
  live::Options o;
  o.plc = live::PlcOptions{"127.0.0.1", server.port(), path("m1.map"), 1, 1000};
  // 'p' raises the read request while the third pass, the first of the data exchange, waits for the PLC;
  // the fourth serves it, and q ends the run after it, however long the passes take.
  o.ticks = 60;
  o.input = {{2, "p", true}, {4, "q"}};
  std::ostringstream out, err;
  ASSERT_EQ(live::run(o, out, err), 0) << err.str();
  EXPECT_TRUE(has(out.str(), "(SLOW: over 1 s)")) << out.str();
  EXPECT_TRUE(has(out.str(), "PLC raised its read request")) << out.str();
  // The next pass served it.
  EXPECT_FALSE(plc.coil(kRead));
  EXPECT_EQ(plc.text(101, 10), "KW 4711");
}

TEST_F(PlcRun, DuringTheBackOffThePanelCountsDownAndCRetriesAtOnce) {
  writeMap("m1.map");
  ServerProcess server;
  const int port = server.port();
  server.down();  // the port refuses: nothing else listens there
  // The same passes twice, each failing to connect and waiting longer; then q ends the control, whose last
  // write fails at once while the link waits, or, after c, tries at once and so doubles the wait.
  int waited[2] = {0, 0};
  for (bool retry : {false, true}) {
    live::Options o;
    o.plc = live::PlcOptions{"127.0.0.1", port, path("m1.map"), 1, 300};
    o.ticks = 60;
    o.input = {{3, retry ? "cq" : "q"}};
    std::ostringstream out, err;
    ASSERT_EQ(live::run(o, out, err), 0) << err.str();
    const std::string countdown = "Connection refused; next attempt in ";
    auto at = out.str().find(countdown);
    ASSERT_NE(at, std::string::npos) << out.str();
    waited[retry] = std::stoi(out.str().substr(at + countdown.size()));
    EXPECT_TRUE(has(out.str(), " s (c: now)")) << out.str();
    EXPECT_EQ(has(out.str(), "the PLC link tries again at the next request"), retry) << out.str();
  }
  EXPECT_GE(waited[0], 1);
  EXPECT_EQ(waited[1], 2 * waited[0]);
}

TEST_F(PlcRun, AHostNameThatDoesNotResolveIsSaidSo) {
  writeMap("m1.map");
  Call c = call({"run", "--plc", "modbus://no-such-plc.invalid", "--plc-map", "m1.map", "--ticks", "1"});
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_TRUE(has(c.out, "cannot resolve no-such-plc.invalid: ")) << c.out;
  EXPECT_FALSE(has(c.out, "Connection refused")) << c.out;
}

}  // namespace
}  // namespace kw::cli
