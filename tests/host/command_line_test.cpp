/*
 * Runs the command line inside the test process: argument lists go to runCommandLine together with
 * two string streams, and the exit code and the text on both streams come back as one value. The
 * tests are mostly tables of rows sent through that one helper, so a new case is usually one more
 * row. Help and version must succeed with exit code 0 on the output stream. A bad argument must
 * give kBadArguments and a single line on the error stream.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace kw::cli {
namespace {

struct Call {
  int code;
  std::string out, err;
};

// Fresh streams for each call keep one row's text out of the next row's checks. The program name
// is not part of args: the first element is already the command or a global option.
Call call(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = runCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CommandLine, HelpOfEachCommandNamesEveryOptionAndVersionPrintsTheVersion) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  };
  // Each mention is looked for as a plain substring, so the wording around an option may change
  // but not its spelling. The entry "[FILE]\n" includes the line end, which pins the file as the
  // last word on its line.
  for (const Row& r :
       {Row{{"--help"}, {"run", "scenario", "plc-map", "--version", "--record FILE", "--timeline OUT.svg",
                          "--plc modbus://HOST[:PORT]", "--base ADDRESS"}},
        Row{{"run", "--help"},
            {"--ini FILE", "--machine N", "--name MB", "--language N", "--texts FILE", "--station-status N",
             "--server-down", "--ticks N", "--record FILE", "1 MiB", "130", "--plc modbus://HOST[:PORT]",
             "--plc-map FILE", "--plc-unit N", "--plc-timeout MS", "--plc-allow-missing", "--web [ADDR:]PORT",
             "--web-token TOKEN", "--no-view"}},
        Row{{"scenario", "--help"}, {"--trace", "--timeline OUT.svg", "[FILE]\n", "one a run", "Exit codes"}}}) {
    Call c = call(r.args);
    EXPECT_EQ(c.code, 0) << r.args.front();
    EXPECT_EQ(c.err, "");
    for (const auto& m : r.mentions) EXPECT_NE(c.out.find(m), std::string::npos) << m << " in\n" << c.out;
    // A scenario run takes one file, so none of these help texts may show the form that stands for
    // several.
    EXPECT_EQ(c.out.find("FILE ..."), std::string::npos) << c.out;
  }
  Call v = call({"--version"});
  EXPECT_EQ(v.code, 0);
  // regex_match has to cover the whole output, line end included: "kw_ocr 1.2" and "kw_ocr 1.2.3"
  // pass, while "kw_ocr 1" or a second line fails.
  EXPECT_TRUE(std::regex_match(v.out, std::regex("kw_ocr [0-9]+\\.[0-9]+(\\.[0-9]+)*\n"))) << v.out;
}

TEST(CommandLine, BadArgumentsGiveOneLineAndExitCode2) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  // Several rows sit at a limit. Base 65530 makes the last register 65590, which is past 65535.
  // The token "0123456789abcdef" has exactly 16 characters, so its row gets as far as the
  // complaint about --web; with "&x=1" added it has 20, so its length fits and its characters are
  // what is refused.
  for (const Row& r : {Row{{"run", "--ticks", "99999"}, "kw_ocr: --ticks: '99999' is not a whole number from 0 to 86400"},
                       Row{{"run", "--ticks", "0x10"}, "kw_ocr: --ticks: '0x10' is not a whole number"},
                       Row{{"run", "--record"}, "kw_ocr: --record needs a value"},
                       Row{{"run", "extra"}, "kw_ocr: run: unexpected argument 'extra'"},
                       Row{{"scenario", "--timeline"}, "kw_ocr: --timeline needs a value"},
                       Row{{"run", "--plc", "modbus://127.0.0.1"}, "kw_ocr: --plc needs --plc-map FILE"},
                       Row{{"run", "--plc-map", "m.map"}, "kw_ocr: --plc-map needs --plc"},
                       Row{{"run", "--plc", "127.0.0.1:502", "--plc-map", "m.map"},
                           "kw_ocr: --plc: expected modbus://HOST[:PORT], not '127.0.0.1:502'"},
                       Row{{"run", "--plc", "modbus://127.0.0.1", "--plc-map", "m.map", "--plc-timeout", "6000"},
                           "kw_ocr: --plc-timeout: time-out '6000' is not a number of milliseconds from 1 to 5000"},
                       Row{{"plc-map", "--name", "M1", "--machine", "1"}, "kw_ocr: --base is required"},
                       Row{{"plc-map", "--name", "M1", "--machine", "1", "--base", "65530"},
                           "kw_ocr: plc-map: the registers 65530 to 65590 pass the last address 65535"},
                       Row{{"run", "--web", "example.com:80"}, "kw_ocr: run: --web: 'example.com' is not an IP address"},
                       Row{{"run", "--web", "::1:80"}, "kw_ocr: run: --web: '::1:80': an IPv6 address goes in brackets"},
                       Row{{"run", "--web", "127.0.0.1:70000"}, "kw_ocr: run: --web: '70000' is not a port"},
                       Row{{"run", "--web-token", "0123456789abcdef"}, "kw_ocr: run: --web-token needs --web"},
                       Row{{"run", "--web", "8080", "--web-token", "short"}, "kw_ocr: run: --web-token: 16 to 128"},
                       Row{{"run", "--web", "8080", "--web-token", "0123456789abcdef&x=1"},
                           "kw_ocr: run: --web-token: 16 to 128"},
                       Row{{"--frob"}, "kw_ocr: unknown option '--frob'"}}) {
    Call c = call(r.args);
    EXPECT_EQ(c.code, kBadArguments) << r.message;
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test. The rest of the line, such as the help hint, stays open here.
    EXPECT_EQ(c.err.rfind(r.message, 0), 0u) << c.err;
    EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
    EXPECT_EQ(c.out, "");
  }
}

// These rows fix the whole line. A suggestion appears for a near miss such as '--tikcs', while
// '--frobnicate' is too far from the known options and gets none. The hint in brackets names the
// command's help once the command is recognised, and the general help otherwise.
TEST(CommandLine, AMistakeNamesTheCommandsOwnHelpAndAMisspeltWordGetsTheNearestKnownOne) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Row& r :
       {Row{{"run", "--tikcs", "3"}, "kw_ocr: run: unknown option '--tikcs'; did you mean '--ticks'? (kw_ocr run --help)"},
        Row{{"run", "--plc-alow-missing"},
            "kw_ocr: run: unknown option '--plc-alow-missing'; did you mean '--plc-allow-missing'? (kw_ocr run --help)"},
        Row{{"run", "--frobnicate"}, "kw_ocr: run: unknown option '--frobnicate' (kw_ocr run --help)"},
        Row{{"run", "--ticks", "x"}, "kw_ocr: --ticks: 'x' is not a whole number from 0 to 86400 (kw_ocr run --help)"},
        Row{{"scenario", "--trac", "a.scn"},
            "kw_ocr: scenario: unknown option '--trac'; did you mean '--trace'? (kw_ocr scenario --help)"},
        Row{{"scenario", "a.scn", "b.scn"}, "kw_ocr: scenario: one file at a time, not also 'b.scn' (kw_ocr scenario --help)"},
        Row{{"scenario"}, "kw_ocr: scenario: no file given (kw_ocr scenario --help)"},
        Row{{"plc-map", "--name", "M1"}, "kw_ocr: --machine is required (kw_ocr plc-map --help)"},
        Row{{"runn"}, "kw_ocr: unknown command 'runn'; did you mean 'run'? (kw_ocr --help)"},
        Row{{"--hepl"}, "kw_ocr: unknown option '--hepl'; did you mean '--help'? (kw_ocr --help)"}}) {
    Call c = call(r.args);
    EXPECT_EQ(c.code, kBadArguments) << r.message;
    // Equality with one line end added also rules out a second line or trailing text.
    EXPECT_EQ(c.err, r.message + "\n");
  }
}

}  // namespace
}  // namespace kw::cli
