// kw_ocr: the commissioning simulator (`run`) and the scenario runner (`scenario`).
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/live_run.h"
#include "host/scenario_runner.h"

namespace {

constexpr const char* kUsage =
    "usage: kw_ocr run [--ini FILE] [--machine N] [--name MB] [--language N] [--texts FILE]\n"
    "                  [--station-status N] [--server-down] [--ticks N]\n"
    "       kw_ocr scenario [--trace] [--timeline OUT.svg] FILE\n";

struct BadArguments {
  std::string reason;
};

std::int64_t wholeNumber(const std::string& option, std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || v < lo || v > hi)
    throw BadArguments{option + ": '" + std::string(text) + "' is not a whole number from " + std::to_string(lo) +
                       " to " + std::to_string(hi)};
  return v;
}

int runCommand(const std::vector<std::string>& args) {
  kw::live::Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw BadArguments{a + " needs a value"};
      return args[++i];
    };
    if (a == "--ini") o.ini = value();
    else if (a == "--machine") o.machine = static_cast<std::int16_t>(wholeNumber(a, value(), -32768, 32767));
    else if (a == "--name") o.name = kw::u16(value());
    else if (a == "--language")
      o.language = static_cast<std::int32_t>(wholeNumber(a, value(), std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
    else if (a == "--texts") o.texts = value();
    else if (a == "--station-status")
      o.stationStatus = static_cast<std::int32_t>(wholeNumber(a, value(), std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
    else if (a == "--server-down") o.serverDown = true;
    else if (a == "--ticks") o.ticks = wholeNumber(a, value(), 0, 86400);
    else throw BadArguments{"run: unknown option '" + a + "'"};
  }
  return kw::live::run(o, std::cout, std::cerr);
}

int scenarioCommand(const std::vector<std::string>& args) {
  kw::scenario::ScenarioOptions options;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--trace") options.trace = true;
    else if (a == "--timeline") {
      if (i + 1 >= args.size()) throw BadArguments{a + " needs a value"};
      options.timeline = args[++i];
    } else if (a.size() > 1 && a[0] == '-') throw BadArguments{"scenario: unknown option '" + a + "'"};
    else files.push_back(a);
  }
  if (files.size() != 1) throw BadArguments{files.empty() ? "scenario: no file given" : "scenario: one file at a time"};
  return kw::scenario::runScenarioFile(files[0], options, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw BadArguments{"no command given"};
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
      std::cout << kUsage;
      return 0;
    }
    if (command == "run") return runCommand(args);
    if (command == "scenario") return scenarioCommand(args);
    throw BadArguments{"unknown command '" + command + "'"};
  } catch (const BadArguments& b) {
    std::cerr << "kw_ocr: " << b.reason << " (kw_ocr --help)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kw_ocr: " << e.what() << '\n';
    return 2;
  }
}
