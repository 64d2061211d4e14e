/*
 * Turns the argument list into the run of a command and its exit code. The add...Command functions
 * bind options to fields of the command structs by reference, so those structs have to stay alive
 * and in place while CLI11 parses. After the parse, runCommandLine takes the command that was
 * named, refuses leftover words, checks the options that depend on each other and hands the filled
 * options over. Complaints from CLI11 and from the checks here end in two catch blocks, which
 * write the reason with a help hint and return kBadArguments.
 */
#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "host/live_run.h"
#include "host/plc_options.h"
#include "modbus/plc_map_template.h"
#include "host/scenario_runner.h"
#include "host/web/listen_address.h"

namespace kw::cli {

namespace {

constexpr const char* kVersion = KW_OCR_VERSION;

// Thrown by the checks that follow the parse and caught in runCommandLine, which puts the
// program's name in front and the help hint behind; the reason itself carries neither.
struct BadArguments {
  std::string reason;
};

// from_chars takes no leading '+', so that is removed first, and it stops quietly at the first
// character that does not fit, so its end pointer must reach the end of the text. "0x10" reads 0
// and stops at the x, "1e3" reads 1 and stops at the e: both give nullopt, as do an empty text, a
// number beyond 64 bits and one outside [lo, hi].
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

// A whole number in [lo, hi], written in decimal; CLI11's own conversion would also take 0x10 or 1e3.
template <class T>
CLI::Option* addNumber(CLI::App& app, const std::string& name, T& target, std::int64_t lo, std::int64_t hi,
                       const std::string& help) {
  // The callback uses the result without testing it because CLI11 runs the check below before the
  // callback. The cast relies on the same check, so lo and hi must lie within T.
  auto* option = app.add_option_function<std::string>(
      name, [&target, lo, hi](const std::string& text) { target = static_cast<T>(*wholeNumber(text, lo, hi)); }, help);
  option->type_name("N");
  option->check(CLI::Validator(
      [lo, hi](std::string& text) {
        // An empty string is how a CLI11 validator accepts a text; anything else becomes the error
        // message.
        if (wholeNumber(text, lo, hi)) return std::string();
        return "'" + text + "' is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
      },
      "", "whole number"));
  return option;
}

// Edits (insertions, deletions, changes) that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: before round i, row[j] is the distance from the first
  // i - 1 characters of a to the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous round's value for j - 1, which row[j - 1] has lost by the time row[j] is
    // computed. For a = "ab" and b = "b" the row goes from 0 1 to 1 1 to 2 1, so the distance is
    // 1.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "; did you mean '--ticks'?" for a word two edits or fewer from a known one, else nothing.
std::string didYouMean(const std::string& word, const std::vector<std::string>& known) {
  std::string best;
  // Starting at 3 with a strict comparison admits distances up to 2 and lets the first of equally
  // near words win. "scenrio" is 1 from "scenario" and gets it suggested; "ab" is 3 from "run" and
  // does not.
  std::size_t bestDistance = 3;
  for (const auto& k : known)
    if (std::size_t d = editDistance(word, k); d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  return best.empty() ? std::string() : "; did you mean '" + best + "'?";
}

// CLI11 keeps long names without their dashes; they are put back so that the names compare with a
// word as typed. A positional such as FILE has no long name and so is not suggested.
std::vector<std::string> optionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    for (const auto& n : o->get_lnames()) names.push_back("--" + n);
  return names;
}

// Words after a command that no option took.
void refuseExtras(const CLI::App& command, const std::string& name) {
  for (const auto& word : command.remaining()) {
    // The first leftover word ends the loop, as both branches throw. A lone "-" counts as an
    // argument, not as an option.
    if (word.size() > 1 && word[0] == '-')
      throw BadArguments{name + ": unknown option '" + word + "'" + didYouMean(word, optionNames(command))};
    throw BadArguments{name + ": unexpected argument '" + word + "'"};
  }
}

// name, plc and web wait here as given and go into options after the parse, once they can be
// converted or checked against each other.
struct RunCommand {
  CLI::App* app = nullptr;
  live::Options options;
  std::string name = "M1";
  live::PlcArguments plc;  // checked together once all are known
  std::optional<std::string> web;
};

// The page's address and token, once all options are known.
void checkWebOptions(const RunCommand& r, live::Options& o) {
  if (r.web) {
    std::string error;
    o.web = web::parseListenAddress(*r.web, error);
    if (!o.web) throw BadArguments{"run: --web: " + error};
  }
  // A token without --web is refused before its form is looked at, so the user hears of the
  // missing option first.
  if (o.webToken) {
    if (!r.web) throw BadArguments{"run: --web-token needs --web"};
    const std::string& t = *o.webToken;
    bool plain = std::all_of(t.begin(), t.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
    // It goes into a URL as it stands, and a short one is guessed.
    if (t.size() < 16 || t.size() > 128 || !plain)
      throw BadArguments{"run: --web-token: 16 to 128 letters, digits, '-', '_' or '.'"};
  }
}

// The text as given, for a check that needs the other options too.
void addText(CLI::App& app, const std::string& name, std::optional<std::string>& target, const std::string& type,
             const std::string& help) {
  app.add_option_function<std::string>(name, [&target](const std::string& text) { target = text; }, help)
      ->type_name(type);
}

void addRunCommand(CLI::App& top, RunCommand& r) {
  r.app = top.add_subcommand("run", "one control in real time, with the simulated world, in a terminal view");
  CLI::App& a = *r.app;
  live::Options& o = r.options;
  // Without this CLI11 would reject unknown words itself; allowed, they stay in remaining(), where
  // refuseExtras can name them and suggest the nearest option.
  a.allow_extras();
  a.add_option("--ini", o.ini,
               "the control's INI file, read and written as FILE itself (a regular file of at most 1 MiB)")
      ->type_name("FILE");
  addNumber(a, "--machine", o.machine, -32768, 32767, "the machine number passed to Init (default 1)");
  a.add_option("--name", r.name, "the machine name passed to Init, exactly as given (default M1)")->type_name("MB");
  // The whole 32-bit range passes, so numbers other than 1 and 2 also reach live::run as given.
  addNumber(a, "--language", o.language, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), "the kit's language at start: 1 German (default), 2 English");
  a.add_option("--texts", o.texts, "a text file laid over the kit's embedded texts")->type_name("FILE");
  addNumber(a, "--station-status", o.stationStatus, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), "what the station's ErrorStatus answers (default 1, ready)");
  a.add_flag("--server-down", o.serverDown,
             "creating the server's objects fails until healed (key x)");
  // addNumber needs a number to refer to, so the optional is filled in advance, and runCommandLine
  // empties it again when --ticks was not given. Emptying it before the parse would leave the
  // callback writing into an optional without a value.
  addNumber(a, "--ticks", o.ticks.emplace(), 0, 86400,
            "run N seconds without a terminal, then print the final view");
  a.add_option("--record", o.record,
               "write the session to FILE as a scenario that `kw_ocr scenario FILE` replays (not with --plc)")
      ->type_name("FILE");
  // The PLC texts are only stored here; parsePlcOptions judges them together after the parse.
  addText(a, "--plc", r.plc.plc, "modbus://HOST[:PORT]",
          "a real PLC on a Modbus TCP server behind the simulated server (port 502 by default)");
  addText(a, "--plc-map", r.plc.map, "FILE", "where each PLC variable lives on it (needed with --plc; docs/plc.md)");
  addText(a, "--plc-unit", r.plc.unit, "N", "the unit identifier of its requests (default 1)");
  addText(a, "--plc-timeout", r.plc.timeout, "MS", "for connecting and for each request, at most 5000 (default 300)");
  a.add_flag("--plc-allow-missing", r.plc.allowMissing,
             "start even when the map lacks variables of this machine (each is named on standard error)");
  addText(a, "--web", r.web, "[ADDR:]PORT",
          "serve the bench's page there too (127.0.0.1 unless ADDR is given; [::1]:PORT for IPv6; docs/browser.md)");
  addText(a, "--web-token", o.webToken, "TOKEN",
          "the token a page's actions need (random on a non-loopback address unless given; none on loopback)");
  a.add_flag("--no-view", o.noView, "no terminal view: run until Ctrl-C, SIGTERM or the console's close (or --ticks)");
  a.footer(
      "Without --ini the control reads ./KW_OCR.ini, and while that does not exist the simulator's stand-in\n"
      "settings (TimerNewConnection=0, TimerTestConnection=2). Relative names are taken from the current folder;\n"
      "the log goes there too unless LogfilePath says otherwise. In the view, ? shows every key. Without a\n"
      "terminal (or with --ticks) the final view is printed after N seconds (8 without --ticks).\n"
      "Exit codes: 0 done, 2 cannot start (one line on standard error), 130 Ctrl-C.");
}

struct PlcMapCommand {
  CLI::App* app = nullptr;
  std::string name;
  modbus::Layout layout;
};

void addPlcMapCommand(CLI::App& top, PlcMapCommand& m) {
  m.app = top.add_subcommand("plc-map", "print a PLC map for one machine to start a --plc-map file from");
  CLI::App& a = *m.app;
  modbus::Layout& l = m.layout;
  a.allow_extras();
  // required() makes the parse itself throw, before refuseExtras runs, so a missing option is
  // reported ahead of an unknown word.
  a.add_option("--name", m.name, "the machine name, as passed to Init")->type_name("MB")->required();
  addNumber(a, "--machine", l.machine, -32768, 32767, "the machine number, as passed to Init")
      ->type_name("NR")
      ->required();
  // Only the 32-bit range is checked here; mapTemplate gives a reason later when it refuses the
  // layout.
  addNumber(a, "--base", l.base, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
            "the state's register and the send flag's coil; the texts and the read request follow")
      ->type_name("ADDRESS")
      ->required();
  addNumber(a, "--text-registers", l.textRegisters, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), "registers of each text, two characters each (default 10)");
  a.footer("The map goes to standard output (format: docs/plc.md). Exit codes: 0 printed, 2 wrong arguments.");
}

struct ScenarioCommand {
  CLI::App* app = nullptr;
  scenario::ScenarioOptions options;
  std::string file;
};

void addScenarioCommand(CLI::App& top, ScenarioCommand& s) {
  s.app = top.add_subcommand("scenario", "run a scenario file in virtual time and check its expectations");
  CLI::App& a = *s.app;
  a.allow_extras();
  a.add_flag("--trace", s.options.trace, "print every call of the control on the simulated components");
  a.add_option("--timeline", s.options.timeline, "draw the run over virtual time into OUT.svg")
      ->type_name("OUT.svg");
  // Not marked as required, so that a missing file gets the message in runCommandLine instead of
  // CLI11's. It takes one word, and a second file name stays in remaining().
  a.add_option("FILE", s.file, "the scenario file (format: docs/host.md), one a run")->type_name("");
  a.footer("Exit codes: 0 every expectation held, 1 one failed (FILE:LINE: expected ..., found ...), "
           "2 the file cannot be run.");
}

// CLI11's words where ours are plainer; one line in any case.
std::string oneLine(const CLI::ParseError& e) {
  std::string what = e.what();
  // A text such as "--ini: 1 required FILE missing" is cut at its first colon and becomes "--ini
  // needs a value". Any other mismatch falls through and keeps CLI11's wording.
  if (auto* mismatch = dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    std::size_t colon = what.find(':');
    if (what.find("missing") != std::string::npos && colon != std::string::npos)
      return what.substr(0, colon) + " needs a value";
    (void)mismatch;
  }
  for (auto& c : what)
    if (c == '\n') c = ' ';
  return what;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app("kw_ocr: the commissioning simulator and the scenario runner of the KW_OCR control", "kw_ocr");
  app.set_version_flag("--version", std::string("kw_ocr ") + kVersion, "print the version and exit");
  app.allow_extras();
  app.footer(
      "  kw_ocr run [--ini FILE] [--machine N] [--name MB] [--language N] [--texts FILE]\n"
      "             [--station-status N] [--server-down] [--ticks N] [--record FILE]\n"
      "             [--plc modbus://HOST[:PORT] --plc-map FILE [--plc-unit N] [--plc-timeout MS]\n"
      "              [--plc-allow-missing]] [--web [ADDR:]PORT [--web-token TOKEN]] [--no-view]\n"
      "  kw_ocr plc-map --name MB --machine NR --base ADDRESS [--text-registers N]\n"
      "  kw_ocr scenario [--trace] [--timeline OUT.svg] FILE\n"
      "kw_ocr COMMAND --help describes the options of a command. Wrong arguments: one line on standard error, "
      "exit code 2.");
  RunCommand run;
  addRunCommand(app, run);
  ScenarioCommand scenario;
  addScenarioCommand(app, scenario);
  PlcMapCommand plcMap;
  addPlcMapCommand(app, plcMap);

  // The help that describes what the user got wrong: the command's own once it was named.
  auto helpOf = [&]() -> std::string {
    // parsed() is already true when a command's own options fail, so `run --machine x` points to
    // `kw_ocr run --help`.
    for (const CLI::App* command : {run.app, scenario.app, plcMap.app})
      if (command->parsed()) return "kw_ocr " + command->get_name() + " --help";
    return "kw_ocr --help";
  };
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    if (run.app->parsed()) {
      // Leftover words come first: a mistyped --plc-mpa is then named as such, before the PLC
      // check could complain about a map that was not given.
      refuseExtras(*run.app, "run");
      if (run.app->count("--ticks") == 0) run.options.ticks.reset();
      run.options.name = u16(run.name);
      if (auto reason = live::parsePlcOptions(run.plc, run.options.plc)) throw BadArguments{*reason};
      checkWebOptions(run, run.options);
      return live::run(run.options, out, err);
    }
    if (plcMap.app->parsed()) {
      refuseExtras(*plcMap.app, "plc-map");
      plcMap.layout.name = u16(plcMap.name);
      std::string text;
      // The map is built in a string and printed after this check, so a refused layout puts
      // nothing on standard output.
      if (auto reason = modbus::mapTemplate(plcMap.layout, text)) throw BadArguments{"plc-map: " + *reason};
      out << text;
      return 0;
    }
    if (scenario.app->parsed()) {
      // A second file is left over: one file a run.
      for (const auto& word : scenario.app->remaining())
        if (word.empty() || word[0] != '-') throw BadArguments{"scenario: one file at a time, not also '" + word + "'"};
      // Runs after the loop above, so a second file gets the clearer message and only words that
      // start with '-' are left to refuse.
      refuseExtras(*scenario.app, "scenario");
      if (scenario.app->count("FILE") == 0) throw BadArguments{"scenario: no file given"};
      return scenario::runScenarioFile(scenario.file, scenario.options, out, err);
    }
    // No command was recognised, so the first leftover word is either an option of the program
    // itself or a mistyped command; each is compared with its own list of names.
    if (std::vector<std::string> extra = app.remaining(); !extra.empty()) {
      const std::string& word = extra.front();
      if (word.size() > 1 && word[0] == '-')
        throw BadArguments{"unknown option '" + word + "'" + didYouMean(word, optionNames(app))};
      throw BadArguments{"unknown command '" + word + "'" + didYouMean(word, {"run", "scenario", "plc-map"})};
    }
    throw BadArguments{"no command given"};
  } catch (const CLI::ParseError& e) {
    // CLI11 reports these two as exceptions with exit code 0. exit() prints the help of the named
    // command, or the version, to out and returns 0, so the error stream gets nothing.
    if (e.get_exit_code() == 0) {
      // --help and --version.
      std::ostringstream ignored;
      return app.exit(e, out, ignored);
    }
    err << "kw_ocr: " << oneLine(e) << " (" << helpOf() << ")\n";
    return kBadArguments;
  } catch (const BadArguments& b) {
    err << "kw_ocr: " << b.reason << " (" << helpOf() << ")\n";
    return kBadArguments;
  }
}

}  // namespace kw::cli
