#pragma once
// A fresh folder per test, the virtual host on it, and outside components
// that the INI routines never call but an Environment must name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/fake_components.h"
#include "tests/common/temp_folder.h"
#include "control/environment.h"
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
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) out.push_back(e.path().filename().string());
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
