#pragma once
// The two files a scenario sets up or looks at, read and written here as
// plain text, so that neither the set-up nor the checks depend on the code
// under test: the INI file (Windows private-profile rules) and the log.
#include <optional>
#include <vector>

#include "outside/text.h"

namespace kw::scenario {

// Sets KEY in SECTION (names compared without regard to ASCII case), adding
// the section at the end when it is missing; lines end with CR LF.
String iniSet(const String& text, const String& section, const String& key, const String& value);
String iniRemove(const String& text, const String& section, const String& key);
// The value as the profile functions return it: blanks around it removed,
// one pair of enclosing double quotes removed.
std::optional<String> iniGet(const String& text, const String& section, const String& key);

struct LogLine {
  String raw;
  bool wellFormed = false;  // kind; date; time; text
  String kind;
  String text;
};

// Lines end with CR LF; an unterminated tail counts as a line.
std::vector<LogLine> parseLog(const String& content);

}  // namespace kw::scenario
