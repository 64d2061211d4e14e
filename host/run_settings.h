#pragma once
// Which settings `kw_ocr run` gives the control: the INI file named by
// --ini (checked before anything starts), else KW_OCR.ini in the current
// folder, else the simulator's stand-in settings.
#include <cstdint>
#include <optional>
#include <string>

namespace kw::live {

// An INI file is a few lines; a larger --ini is refused before the control reads it.
inline constexpr std::uint64_t kMaxIniBytes = 1024 * 1024;

// The simulator's settings while no INI file lies beside the module: a failed
// connection is retried on every tick, and a station that becomes ready is
// seen within two ticks, so that a commissioning run shows each state at once.
inline constexpr const char* kStandInIni = "[General]\r\nTimerNewConnection=0\r\nTimerTestConnection=2\r\n";

struct RunSettings {
  std::string folder;              // the module's: the current folder
  std::optional<std::string> ini;  // the user's INI file, absolute
  bool standIn = false;            // no INI file at start: the stand-in settings

  std::string folderIni() const { return folder + "/KW_OCR.ini"; }
  // The file in use now, or empty while the stand-in settings are (their first write makes the file).
  std::string inUse() const;
  // The settings' text as the control reads it at start.
  std::string text() const;
};

// False and a one-line reason for an --ini that is missing, a folder, not a regular file or too large.
bool findSettings(const std::optional<std::string>& ini, RunSettings& settings, std::string& reason);

}  // namespace kw::live
