#pragma once
// A fresh folder per test, the virtual host on it, and outside components
// that the INI routines never call but an Environment must name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/environment.h"
#include "outside/com_error.h"
#include "sim/virtual_host.h"

namespace kw::testing {

// A file's bytes in UTF-16 little-endian, the form of a Unicode INI file.
inline std::string utf16le(const String& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

class NoServer : public IVariableServer {
 public:
  std::shared_ptr<IGlobalObject> createGlobal() override { raise(rt::InvalidCall); }
  std::shared_ptr<IVSXServer> createServer() override { raise(rt::InvalidCall); }
  std::shared_ptr<IVSXStation> createStation() override { raise(rt::InvalidCall); }
  std::shared_ptr<IDataAccess> createDataAccess() override { raise(rt::InvalidCall); }
};

class NoKit : public ILanguageKit {
 public:
  std::shared_ptr<ILanguageSelector> createSelector() override { raise(rt::InvalidCall); }
};

struct Report {
  double number;
  String description;
  String source;
  String text;
};

// Keeps every report it receives.
class RecordingErrors : public IErrorMessageFactory {
 public:
  std::vector<Report> reports;
  std::shared_ptr<IErrorMessage> create() override { return std::make_shared<Sink>(reports); }

 private:
  class Sink : public IErrorMessage {
   public:
    explicit Sink(std::vector<Report>& out) : out_(out) {}
    void ErrMessage(double& number, String& description, String& source, const String& text, bool) override {
      out_.push_back({number, description, source, text});
    }

   private:
    std::vector<Report>& out_;
  };
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_ini_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Files by their bare name inside the folder; the control sees them under
// backslash names as it builds them.
class IniTest : public ::testing::Test {
 protected:
  String name(const std::string& file) const { return u16(folder.path()) + u"\\" + u16(file); }
  std::string real(const std::string& file) const { return folder.path() + "/" + file; }
  void put(const std::string& file, const std::string& bytes) const {
    std::ofstream(real(file), std::ios::binary) << bytes;
  }
  std::optional<std::string> get(const std::string& file) const {
    std::ifstream in(real(file), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) out.push_back(e.path().filename());
    return out;
  }

  TempFolder folder;
  VirtualHost host{folder.path()};
  NoServer server;
  NoKit kit;
  RecordingErrors errors;
  ModuleState module;
  Environment env{host, server, kit, errors, module};
  IPrivateProfile& profile = host.privateProfile();
};

}  // namespace kw::testing
