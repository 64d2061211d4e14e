#pragma once
// The world of a benchmark: the virtual host with its files in a folder of
// its own (real files, so file work costs what it costs), the simulated
// server, kit and error component, and a record for the log writer.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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

// A folder of its own for each world, so that two runs at once do not meet;
// in memory (/dev/shm) where the file system's own write-back must stay out.
inline std::string benchFolder(const std::string& name, bool inMemory = false) {
  std::error_code ec;
  const std::filesystem::path base = inMemory && std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / ("kw_bench_" + name + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

// The virtual host, optionally without the flush to disk of a file written
// whole: the reduction's own work is a few microseconds beside a flush of
// milliseconds, and a floor that holds the flush hides it.
class BenchHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  bool syncWrites = true;
  bool writeFile(const String& path, const std::string& bytes) override {
    return syncWrites ? VirtualHost::writeFile(path, bytes) : writeUnsynced(realPath(path), bytes);
  }
  static bool writeUnsynced(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
  }
};

struct BenchWorld {
  explicit BenchWorld(const std::string& name, bool inMemory = false)
      : folder(benchFolder(name, inMemory)), host(folder), calls(std::make_shared<SimCalls>()), server(calls), kit(calls),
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
  BenchHost host;
  std::shared_ptr<SimCalls> calls;
  SimVariableServer server;
  SimLanguageKit kit;
  SimErrorMessages errors;
  ModuleState module;
  Environment env;
  SchnittstellenDaten daten;
};

}  // namespace kw::bench
