#pragma once
// The test host's command line.
#include <cstdint>
#include <string>
#include <vector>

namespace kw::testhost {

struct Options {
  std::wstring machine;  // as given; checked by parseMachineNumber
  std::wstring name;
  bool machineGiven = false;
  bool nameGiven = false;
  // Seconds until the window closes itself; negative: never.
  long exitAfter = -1;
  std::wstring screenshot;
  std::wstring values;
  bool simReady = false;
  bool help = false;
};

// Empty when the arguments (without the program's name) are sound, else a
// one-line reason.
std::wstring parseOptions(const std::vector<std::wstring>& args, Options& out);

// A whole number from -32768 to 32767, as Init takes it: an optional sign
// and digits, nothing else.
bool parseMachineNumber(const std::wstring& text, std::int16_t& out);

extern const wchar_t kUsage[];

}  // namespace kw::testhost
