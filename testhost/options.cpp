/*
 * Turns the test host's argument list into an Options record in one pass from left to right.
 * parseOptions stops at the first bad argument and returns its reason, so whatever earlier
 * arguments set stays in the record. The machine number is checked by parseMachineNumber, which
 * callers can also use to turn the stored text into a number.
 */
#include "testhost/options.h"

namespace kw::testhost {

const wchar_t kUsage[] =
    L"kw_testhost [--machine N] [--name MB] [--sim-ready] [--exit-after SECONDS] [--screenshot FILE.png] "
    L"[--values FILE]\n"
    L"  --machine N, --name MB  Init's machine number (-32768 to 32767) and name; either one calls Init at start\n"
    L"  --sim-ready             with the simulated variable server: its station ready and, where empty, a sample "
    L"code template\n"
    L"  --exit-after SECONDS    Terminate and close the window after that time (no message box opens)\n"
    L"  --screenshot FILE.png   the whole window, saved just before it closes\n"
    L"  --values FILE           the panel's last values, NAME = VALUE a line, UTF-8\n";

bool parseMachineNumber(const std::wstring& text, std::int16_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  if (i == text.size()) return false;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    value = value * 10 + (text[i] - L'0');
    // Checked at each digit, so a long input cannot overflow. 32768 still passes because the sign
    // is applied later: "-32768" becomes valid, while "32768" is refused below.
    if (value > 32768) return false;
  }
  if (negative) value = -value;
  if (value > 32767) return false;
  out = static_cast<std::int16_t>(value);
  return true;
}

std::wstring parseOptions(const std::vector<std::wstring>& args, Options& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    // Moves i onto the value, so the loop goes on behind it. The next argument is taken as it
    // stands, even one starting with "--".
    auto value = [&](std::wstring& into) -> bool {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == L"--machine") {
      if (!value(out.machine)) return L"--machine needs a number";
      std::int16_t n = 0;
      // n serves the check only; out keeps the text.
      if (!parseMachineNumber(out.machine, n))
        return L"--machine " + out.machine + L": not a whole number from -32768 to 32767";
      out.machineGiven = true;
    } else if (a == L"--name") {
      if (!value(out.name)) return L"--name needs a machine name";
      out.nameGiven = true;
    } else if (a == L"--exit-after") {
      std::wstring seconds;
      if (!value(seconds)) return L"--exit-after needs a number of seconds";
      long n = 0;
      bool digits = !seconds.empty() && seconds.size() <= 6;
      for (wchar_t c : seconds) {
        if (c < L'0' || c > L'9') digits = false;
        else n = n * 10 + (c - L'0');
      }
      if (!digits) return L"--exit-after " + seconds + L": not a whole number of seconds (0 to 999999)";
      // Zero is a valid time, distinct from the default -1.
      out.exitAfter = n;
    } else if (a == L"--screenshot") {
      // An empty file name counts as missing, whereas --name accepts an empty text.
      if (!value(out.screenshot) || out.screenshot.empty()) return L"--screenshot needs a file name";
    } else if (a == L"--values") {
      if (!value(out.values) || out.values.empty()) return L"--values needs a file name";
    } else if (a == L"--sim-ready") {
      out.simReady = true;
    } else if (a == L"--help" || a == L"-h" || a == L"/?") {
      out.help = true;
    } else {
      return L"unknown argument " + a + L" (--help lists them)";
    }
  }
  return {};
}

}  // namespace kw::testhost
