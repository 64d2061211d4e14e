#include "outside/host_services.h"

namespace kw {

String CommandLine::toWindowsCommandLine() const {
  String out = program;
  for (const auto& arg : arguments) {
    out += u' ';
    // Backslashes before a quote and at the end are doubled, as the runtime's argument parser expects.
    out += u'"';
    std::size_t slashes = 0;
    for (char16_t c : arg) {
      if (c == u'\\') {
        ++slashes;
        continue;
      }
      if (c == u'"') {
        out.append(slashes * 2 + 1, u'\\');
      } else {
        out.append(slashes, u'\\');
      }
      slashes = 0;
      out += c;
    }
    out.append(slashes * 2, u'\\');
    out += u'"';
  }
  return out;
}

}  // namespace kw
