/*
 * Follows the PLC link's settings from command-line text to panel lines: parsing address, unit and
 * time-out, combining the options, opening the link with its map file, and displaying its status.
 * The parsers and openPlc return an empty optional on success and the reason otherwise. No server
 * is needed, since openPlc does not connect yet and plcPanelLines gets a LinkStatus filled in by
 * hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_folder.h"
#include "host/plc_options.h"
#include "host/plc_panel.h"
#include "host/plc_setup.h"

namespace kw::live {
namespace {

TEST(PlcOptions, ReadsTheAddressWithPort502ByDefault) {
  struct Row {
    const char* text;
    const char* host;
    int port;
  };
  // Brackets set an IPv6 address apart from the port and are not part of the host. Without them
  // the colons of ::1 would be ambiguous, so that form is among the refused ones below. A lone
  // trailing slash is accepted, a path is not.
  const Row good[] = {
      {"modbus://192.168.0.10", "192.168.0.10", 502},
      {"modbus://plc-7:1502", "plc-7", 1502},
      {"modbus://plc/", "plc", 502},
      {"modbus://[::1]:5020", "::1", 5020},
      {"modbus://[fe80::1]", "fe80::1", 502},
  };
  for (const Row& r : good) {
    std::string host = "old";
    int port = 0;
    auto reason = parsePlcAddress(r.text, host, port);
    // The message is evaluated only when the assertion fails, so an empty reason is not
    // dereferenced.
    ASSERT_FALSE(reason) << r.text << ": " << *reason;
    EXPECT_EQ(host, r.host);
    EXPECT_EQ(port, r.port);
  }
  for (const char* bad : {"192.168.0.10", "tcp://plc", "modbus://", "modbus://:502", "modbus://plc:", "modbus://plc:0",
                          "modbus://plc:65536", "modbus://plc:50x", "modbus://plc/path", "modbus://::1", "modbus://[::1",
                          "modbus://[::1]x", "modbus://user@plc"}) {
    std::string host = "old";
    int port = 7;
    EXPECT_TRUE(parsePlcAddress(bad, host, port)) << bad;
    EXPECT_EQ(host, "old") << bad;
    EXPECT_EQ(port, 7) << bad;
  }
}

TEST(PlcOptions, UnitAndTimeOutStayWithinWhatTheLinkTakes) {
  struct Row {
    const char* text;
    bool unitOk, timeoutOk;
  };
  // Each text goes through both parsers, whose ranges differ: 0 is a unit but no time-out, 248 a
  // time-out but no unit. The whole text must be a plain number, so a trailing blank or an
  // exponent is refused.
  const Row rows[] = {{"1", true, true},    {"0", true, false},     {"247", true, true},  {"248", false, true},
                      {"255", true, true},  {"256", false, true},   {"5000", false, true}, {"5001", false, false},
                      {"-1", false, false}, {"", false, false},     {"3 ", false, false}, {"1e3", false, false}};
  for (const Row& r : rows) {
    // No parser accepts -5, so finding it afterwards proves that the output was left alone.
    int unit = -5, ms = -5;
    EXPECT_EQ(!parsePlcUnit(r.text, unit), r.unitOk) << r.text;
    // std::stoi runs only for accepted texts; it would throw on the empty one.
    EXPECT_EQ(unit, r.unitOk ? std::stoi(r.text) : -5) << r.text;
    EXPECT_EQ(!parsePlcTimeout(r.text, ms), r.timeoutOk) << r.text;
    EXPECT_EQ(ms, r.timeoutOk ? std::stoi(r.text) : -5) << r.text;
  }
}

TEST(PlcOptions, TheOptionsGoTogether) {
  std::optional<PlcOptions> o;
  // Giving none of the options is no error and leaves o empty.
  EXPECT_FALSE(parsePlcOptions({}, o));
  EXPECT_FALSE(o);

  // Unit and time-out may be left out, which gives unit 1 and 300 ms; the map file may not.
  ASSERT_FALSE(parsePlcOptions({"modbus://plc", "plant.map", std::nullopt, std::nullopt}, o));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->host, "plc");
  EXPECT_EQ(o->port, 502);
  EXPECT_EQ(o->mapFile, "plant.map");
  EXPECT_EQ(o->unit, 1);
  EXPECT_EQ(o->timeoutMs, 300);

  ASSERT_FALSE(parsePlcOptions({"modbus://plc:1502", "m", "3", "5000"}, o));
  EXPECT_EQ(o->port, 1502);
  EXPECT_EQ(o->unit, 3);
  EXPECT_EQ(o->timeoutMs, 5000);

  struct Row {
    PlcArguments given;
    const char* reason;
  };
  const Row rows[] = {
      {{std::nullopt, "m", std::nullopt, std::nullopt}, "--plc-map needs --plc"},
      {{std::nullopt, std::nullopt, "2", std::nullopt}, "--plc-unit needs --plc"},
      {{std::nullopt, std::nullopt, std::nullopt, "100"}, "--plc-timeout needs --plc"},
      {{"modbus://plc", std::nullopt, std::nullopt, std::nullopt}, "--plc needs --plc-map FILE"},
      {{"plc", "m", std::nullopt, std::nullopt}, "--plc: expected modbus://HOST[:PORT]"},
      {{"modbus://plc", "m", "300", std::nullopt}, "--plc-unit: unit '300'"},
      {{"modbus://plc", "m", "1", "9000"}, "--plc-timeout: time-out '9000'"},
  };
  for (const Row& r : rows) {
    // On the first row o still holds the options of the last good call, so a refusal has to clear
    // it, unlike the single parsers, which keep the old values.
    auto reason = parsePlcOptions(r.given, o);
    ASSERT_TRUE(reason) << r.reason;
    // rfind with position 0 finds a match only at the very start, so the reason must begin with
    // this text.
    EXPECT_EQ(reason->rfind(r.reason, 0), 0u) << *reason;
    EXPECT_FALSE(o);
  }
}

TEST(PlcSetup, AMapFileWithAFaultStopsTheRunWithItsLine) {
  testing::TempFolder folder;
  PlcOptions o{"127.0.0.1", 502, folder.path() + "/m.map", 1, 300};
  std::ofstream(o.mapFile) << "# map\nname = hr 1 int17\n";
  std::shared_ptr<modbus::ModbusPlc> plc;
  auto reason = openPlc(o, plc);
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, "--plc-map: " + o.mapFile + ": line 2: unknown type 'int17' (int16, bool or string N)");
  EXPECT_FALSE(plc);
  // Opening the stream again truncates the file, so the same options now lead to a map without the
  // fault.
  std::ofstream(o.mapFile) << "name = hr 1 int16\n";
  ASSERT_FALSE(openPlc(o, plc));
  ASSERT_TRUE(plc);
  EXPECT_TRUE(plc->map().find(u"name"));
  // Nothing is tried before the first call.
  EXPECT_FALSE(plc->status().connected);
  EXPECT_EQ(plc->status().lastError, "");
}

TEST(PlcPanel, ShowsTheLinkAndTheValuesOfTheLastPass) {
  modbus::LinkStatus s;
  s.address = "10.0.0.5:502";
  s.unit = 3;
  // With neither a connection nor an error the panel says "not connected yet"; once there is an
  // error, its text takes the place of "yet".
  EXPECT_EQ(plcPanelLines(s), (std::vector<std::string>{"PLC modbus://10.0.0.5:502 unit 3", "not connected yet"}));

  s.connected = true;
  s.roundTripMs = 0.84;
  // An empty value stands for a failed read and is shown as such. Strings come out quoted and in
  // UTF-8.
  s.lastPass = {{u"Ch-1.a<b>", Variant::boolean(true)},
                {u"n", Variant::i2(-3)},
                {u"t", Variant::str(u"K\u00E4se")},
                {u"gone", std::nullopt}};
  EXPECT_EQ(plcPanelLines(s), (std::vector<std::string>{"PLC modbus://10.0.0.5:502 unit 3",
                                                        "connected, last request 0.8 ms", "Ch-1.a<b> = true", "n = -3",
                                                        "t = \"K\xC3\xA4se\"", "gone = (failed)"}));

  s.lastError = "Modbus exception 2 (Illegal data address) reading hr 7";
  // While connected, an error gets the third line to itself; without a connection it becomes part
  // of the second.
  EXPECT_EQ(plcPanelLines(s)[2], "last error: " + s.lastError);

  s.connected = false;
  s.lastPass.clear();
  s.lastError = "cannot connect to 10.0.0.5:502: Connection refused";
  // The wait is shown in whole seconds: 3500 ms gives 4 s, and the 900 ms below give 1 s, not 0.
  // The last request's time stays from the connected state, as s is carried on from step to step.
  s.retryInMs = 3500;
  EXPECT_EQ(plcPanelLines(s)[1],
            "not connected: cannot connect to 10.0.0.5:502: Connection refused; next attempt in 4 s (c: now), "
            "last request 0.8 ms");
  // The countdown goes on as the back-off runs out.
  s.retryInMs = 900;
  EXPECT_NE(plcPanelLines(s)[1].find("next attempt in 1 s"), std::string::npos);

  // The last pass's duration, marked when it took over a second; a name the map lacks is named.
  s.unmapped = {u"Ch-1.M2_T_OCR<.mM2_ocr_send2>"};
  // Pairs of a pass duration in milliseconds and the ending it must give the second line.
  for (auto [ms, shown] : {std::pair{120, ", last pass 120 ms"}, std::pair{1500, ", last pass 1500 ms (SLOW: over 1 s)"}}) {
    std::vector<std::string> lines = plcPanelLines(s, ms);
    // The length is compared first: on a shorter line the unsigned subtraction would wrap round
    // and compare would throw.
    EXPECT_TRUE(lines[1].size() > std::string(shown).size() &&
                lines[1].compare(lines[1].size() - std::string(shown).size(), std::string::npos, shown) == 0)
        << lines[1];
    EXPECT_EQ(lines.back(), "no such variable in the map: Ch-1.M2_T_OCR<.mM2_ocr_send2>");
  }
}

}  // namespace
}  // namespace kw::live
