/*
 * Edits and reads INI text and splits log text, working on strings in memory only. The INI
 * functions cut the text into lines, let find locate the section and the key, and then change or
 * read the line at that index; iniSet and iniRemove put all lines together again, each ended with
 * CR LF. parseLog cuts at CR LF and has parseLine divide each line into kind and text.
 */
#include "host/scenario_files.h"

namespace kw::scenario {

namespace {

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

String trim(StringView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return String(s.substr(b, e - b));
}

std::vector<String> splitLines(const String& text) {
  std::vector<String> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find(u'\n', at);
    String line = text.substr(at, nl == String::npos ? String::npos : nl - at);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    // Stopping here keeps a last line without a line feed; a text that ends with a line feed gives
    // no extra empty line.
    if (nl == String::npos) break;
    at = nl + 1;
  }
  return lines;
}

String joinLines(const std::vector<String>& lines) {
  String out;
  for (const auto& l : lines) out += l + u"\r\n";
  return out;
}

// The section a header line opens, or nothing for another line.
std::optional<String> sectionOf(const String& line) {
  String t = trim(line);
  if (t.size() < 2 || t.front() != u'[') return std::nullopt;
  std::size_t close = t.find(u']');
  if (close == String::npos) return std::nullopt;
  // Whatever follows the bracket is ignored, and blanks inside the brackets are dropped: "[
  // General ] x" opens General.
  return trim(StringView(t).substr(1, close - 1));
}

// The key of an entry line, or nothing.
std::optional<String> keyOf(const String& line) {
  std::size_t eq = line.find(u'=');
  if (eq == String::npos) return std::nullopt;
  return trim(StringView(line).substr(0, eq));
}

struct Found {
  std::optional<std::size_t> header;  // index of the section's header line
  std::size_t end = 0;                // one past the section's last entry line
  std::optional<std::size_t> entry;   // index of the key's line
};

Found find(const std::vector<String>& lines, const String& section, const String& key) {
  Found f;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto s = sectionOf(lines[i])) {
      // The first section of that name counts, as the profile functions read it.
      if (f.header && inside) break;
      // Once a header has matched, no later one can, so a second section of the same name is
      // neither read nor changed.
      inside = !f.header && equalsNoCase(*s, section);
      if (inside) {
        f.header = i;
        f.end = i + 1;
      }
      continue;
    }
    if (!inside) continue;
    // Blank lines do not move the end, so a new entry lands before the gap that separates two
    // sections. With the header at 0, an entry at 1 and a blank line at 2, end is 2.
    if (!trim(lines[i]).empty()) f.end = i + 1;
    if (auto k = keyOf(lines[i]); k && !f.entry && equalsNoCase(*k, key)) f.entry = i;
  }
  return f;
}

}  // namespace

String iniSet(const String& text, const String& section, const String& key, const String& value) {
  std::vector<String> lines = splitLines(text);
  Found f = find(lines, section, key);
  String entry = key + u"=" + value;
  if (f.entry) {
    lines[*f.entry] = entry;
  } else if (f.header) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(f.end), entry);
  } else {
    lines.push_back(u"[" + section + u"]");
    lines.push_back(entry);
  }
  return joinLines(lines);
}

String iniRemove(const String& text, const String& section, const String& key) {
  std::vector<String> lines = splitLines(text);
  // find reports only the first match, so the search is repeated until duplicates of the key in
  // that section are gone too; each pass erases one line, which ends the loop.
  for (;;) {
    Found f = find(lines, section, key);
    if (!f.entry) break;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*f.entry));
  }
  return joinLines(lines);
}

std::optional<String> iniGet(const String& text, const String& section, const String& key) {
  std::vector<String> lines = splitLines(text);
  Found f = find(lines, section, key);
  if (!f.entry) return std::nullopt;
  const String& line = lines[*f.entry];
  // Only the first equals sign separates, so "a=b=c" has the value "b=c". Blanks inside the
  // enclosing quotes survive, because trimming comes before the quotes are removed.
  String v = trim(StringView(line).substr(line.find(u'=') + 1));
  if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.substr(1, v.size() - 2);
  return v;
}

namespace {

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// dd?mm?yyyy with any separator that is no digit.
bool dateShape(StringView s) {
  return s.size() == 10 && digit(s[0]) && digit(s[1]) && !digit(s[2]) && digit(s[3]) && digit(s[4]) &&
         !digit(s[5]) && digit(s[6]) && digit(s[7]) && digit(s[8]) && digit(s[9]);
}

bool timeShape(StringView s) {
  return s.size() == 8 && digit(s[0]) && digit(s[1]) && !digit(s[2]) && digit(s[3]) && digit(s[4]) &&
         !digit(s[5]) && digit(s[6]) && digit(s[7]);
}

LogLine parseLine(String raw) {
  LogLine l;
  l.raw = std::move(raw);
  // The view must be taken from l.raw, as the parameter has been moved from by now.
  StringView s = l.raw;
  std::size_t a = s.find(u"; ");
  if (a == StringView::npos) return l;
  // The separators are expected at fixed distances: ten characters of date, then eight of time.
  // With a one-letter kind a is 1, b is 13, c is 23 and the text starts at 25.
  std::size_t b = a + 2 + 10, c = b + 2 + 8;
  // The length is tested first, since substr throws when it starts beyond the end. A line that
  // fails keeps its raw form and stays not well formed.
  if (s.size() < c + 2 || s.substr(b, 2) != u"; " || s.substr(c, 2) != u"; ") return l;
  if (!dateShape(s.substr(a + 2, 10)) || !timeShape(s.substr(b + 2, 8))) return l;
  l.kind = String(s.substr(0, a));
  l.text = String(s.substr(c + 2));
  l.wellFormed = true;
  return l;
}

}  // namespace

std::vector<LogLine> parseLog(const String& content) {
  std::vector<LogLine> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find(u"\r\n", at);
    if (end == String::npos) {
      lines.push_back(parseLine(content.substr(at)));
      break;
    }
    lines.push_back(parseLine(content.substr(at, end - at)));
    at = end + 2;
  }
  return lines;
}

}  // namespace kw::scenario
