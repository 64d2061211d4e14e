#pragma once
// A fresh folder per test, removed with everything in it afterwards.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace kw::testing {

class TempFolder {
 public:
  // The same code on every system: create_directory fails for a name that
  // another test took first, as mkdtemp's would.
  explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "kw_test_";
      for (int i = 0; i < 8; ++i) name += digits[pick() % 36];
      std::error_code ec;
      if (std::filesystem::create_directory(parent / name, ec)) {
        path_ = (parent / name).string();
        return;
      }
      if (ec) throw std::runtime_error("no temporary folder in " + parent.string() + ": " + ec.message());
    }
    throw std::runtime_error("no temporary folder in " + parent.string());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kw::testing
