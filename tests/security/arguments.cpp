#include "tests/security/arguments.h"

namespace kw::security {

// Arguments after the program, by the rules of CommandLineToArgvW: blanks
// and tabs separate; 2n backslashes and a quote give n backslashes and open
// or close quoting; 2n+1 backslashes and a quote give n backslashes and a
// quote; other backslashes are themselves.
std::vector<String> parseWindowsArguments(StringView line) {
  std::vector<String> args;
  std::size_t i = 0;
  // The program: up to the first blank (it is written without quotes).
  while (i < line.size() && line[i] != u' ' && line[i] != u'\t') ++i;
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    String arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) arg += u'"';
        else quoted = !quoted;
        ++i;
      } else {
        arg.append(slashes, u'\\');
        if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace kw::security
