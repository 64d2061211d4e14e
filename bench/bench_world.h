#pragma once
// The world of a benchmark: the virtual host with its files in a folder of
// its own (real files, so file work costs what it costs), the simulated
// server, kit and error component, and a record for the log writer.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "control/environment.h"
#include "control/ocr.h"
#include "control/record.h"
#include "outside/regional.h"
#include "sim/sim_error_messages.h"
#include "sim/sim_language_kit.h"
#include "sim/sim_variable_server.h"
#include "sim/virtual_host.h"

namespace kw::bench {

// A folder of its own for each world, so that two runs at once do not meet.
inline std::string benchFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kw_bench_" + name + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

struct BenchWorld {
  explicit BenchWorld(const std::string& name)
      : folder(benchFolder(name)), host(folder), calls(std::make_shared<SimCalls>()), server(calls), kit(calls),
        errors(calls), env{host, server, kit, errors, module} {
    calls->log().setHistoryBytes(16 * 1024);
    host.setNow(makeDate(2024, 3, 2, 14, 3, 22));
    daten.env = &env;
    daten.OrtPraefix = u"OCR";
    daten.LogfileSize = 100;
    daten.LogDatei = u16(folder) + u"\\OCR-M1_1.log";
  }
  ~BenchWorld() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string folder;
  VirtualHost host;
  std::shared_ptr<SimCalls> calls;
  SimVariableServer server;
  SimLanguageKit kit;
  SimErrorMessages errors;
  ModuleState module;
  Environment env;
  SchnittstellenDaten daten;
};

}  // namespace kw::bench
