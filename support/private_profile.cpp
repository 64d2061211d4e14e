#include "support/private_profile.h"

#include <optional>
#include <vector>

namespace kw {
namespace {

// The file's text is in the system code page unless a byte-order mark says
// UTF-8 or UTF-16 (little-endian); a rewrite keeps the mark and the form.
enum class Encoding { CodePage, Utf8, Utf16 };

// Blanks in the C sense that can stand inside a line.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

String trimBlanks(StringView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return String(s.substr(b, e - b));
}

// One pair of equal quotes around a value is not part of it.
String unquote(String s) {
  if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// The leading number of a value, wrapping at 32 bits as the platform does:
// blanks, a sign, then decimal digits or "0x" and hexadecimal digits.
std::uint32_t leadingNumber(StringView s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  std::uint32_t value = 0;
  if (i + 1 < s.size() && s[i] == u'0' && s[i + 1] == u'x') {
    for (i += 2; i < s.size(); ++i) {
      char16_t c = s[i];
      std::uint32_t digit;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      else break;
      value = value * 16 + digit;
    }
  } else {
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = value * 10 + (s[i] - u'0');
  }
  return negative ? 0u - value : value;
}

struct Line {
  std::size_t begin;  // first byte of the content
  std::size_t end;    // one past the content: where the line break begins
  std::size_t next;   // one past the line break
  enum class Kind { Blank, Section, Comment, Entry, Other } kind;
  String name;   // section or key, trimmed
  String value;  // of an entry, trimmed, quotes kept
  String text;   // the content, decoded
};

// A section's lines: [first, last). The lines before the first header form
// the section with the empty name, which therefore always comes first.
struct Section {
  std::optional<std::size_t> header;
  std::size_t first;
  std::size_t last;
  String name;
};

struct Document {
  Encoding encoding = Encoding::CodePage;
  std::string bytes;
  std::size_t start = 0;  // after the byte-order mark
  std::vector<Line> lines;
  std::vector<Section> sections;
  String lineBreak = u"\r\n";  // the file's own, for lines we add
};

String decode(IHostServices& host, Encoding enc, const std::string& bytes) {
  switch (enc) {
    case Encoding::Utf8:
      return u16(bytes);
    case Encoding::Utf16: {
      String out;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
      return out;
    }
    case Encoding::CodePage:
      break;
  }
  return host.fromCodePage(bytes);
}

std::string encode(IHostServices& host, Encoding enc, const String& text) {
  switch (enc) {
    case Encoding::Utf8:
      return utf8(text);
    case Encoding::Utf16: {
      std::string out;
      for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return out;
    }
    case Encoding::CodePage:
      break;
  }
  return host.toCodePage(text);
}

void classify(Line& line) {
  String t = trimBlanks(line.text);
  if (t.empty()) {
    line.kind = Line::Kind::Blank;
    return;
  }
  if (t[0] == u'[') {
    // The name runs to the last closing bracket; whatever follows it is ignored.
    auto close = t.rfind(u']');
    if (close != String::npos) {
      line.kind = Line::Kind::Section;
      line.name = trimBlanks(StringView(t).substr(1, close - 1));
      return;
    }
  }
  if (t[0] == u';') {
    line.kind = Line::Kind::Comment;
    return;
  }
  auto eq = t.find(u'=');
  if (eq == String::npos) {
    line.kind = Line::Kind::Other;
    return;
  }
  line.kind = Line::Kind::Entry;
  line.name = trimBlanks(StringView(t).substr(0, eq));
  line.value = trimBlanks(StringView(t).substr(eq + 1));
}

Document parse(IHostServices& host, std::string bytes) {
  Document doc;
  doc.bytes = std::move(bytes);
  const std::string& b = doc.bytes;
  if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.encoding = Encoding::Utf8;
    doc.start = 3;
  } else if (b.compare(0, 2, "\xFF\xFE") == 0) {
    doc.encoding = Encoding::Utf16;
    doc.start = 2;
  }
  const std::size_t width = doc.encoding == Encoding::Utf16 ? 2 : 1;
  auto unitAt = [&](std::size_t i) -> char16_t {
    if (width == 1) return static_cast<unsigned char>(b[i]);
    return static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
  };
  bool breakSeen = false;
  std::size_t i = doc.start;
  while (i < b.size()) {
    Line line{};
    line.begin = i;
    while (i + width <= b.size() && unitAt(i) != u'\r' && unitAt(i) != u'\n') i += width;
    if (i + width > b.size()) i = b.size();  // an odd last byte stays with the content
    line.end = i;
    if (i < b.size()) {
      bool crlf = unitAt(i) == u'\r' && i + 2 * width <= b.size() && unitAt(i + width) == u'\n';
      if (!breakSeen) doc.lineBreak = crlf ? u"\r\n" : String(1, unitAt(i));
      breakSeen = true;
      i += crlf ? 2 * width : width;
    }
    line.next = i;
    line.text = decode(host, doc.encoding, b.substr(line.begin, line.end - line.begin));
    classify(line);
    doc.lines.push_back(std::move(line));
  }
  doc.sections.push_back({std::nullopt, 0, doc.lines.size(), String()});
  for (std::size_t n = 0; n < doc.lines.size(); ++n) {
    if (doc.lines[n].kind != Line::Kind::Section) continue;
    doc.sections.back().last = n;
    doc.sections.push_back({n, n + 1, doc.lines.size(), doc.lines[n].name});
  }
  return doc;
}

// Only the first section of a name counts; later ones of the same name are not read.
const Section* findSection(const Document& doc, const String& section) {
  String name = trimBlanks(section);
  for (const auto& s : doc.sections)
    if (equalsNoCase(s.name, name)) return &s;
  return nullptr;
}

std::optional<std::size_t> findEntry(const Document& doc, const Section& s, const String& key) {
  String name = trimBlanks(key);
  for (std::size_t n = s.first; n < s.last; ++n) {
    const Line& line = doc.lines[n];
    if (line.kind == Line::Kind::Entry && equalsNoCase(line.name, name)) return n;
  }
  return std::nullopt;
}

// The entry's value as written (trimmed, quotes kept); nothing when the file,
// the section or the key is missing or the file cannot be read.
std::optional<String> lookup(IHostServices& host, const String& section, const String& key, const String& file) {
  auto bytes = host.readFile(file);
  if (!bytes) return std::nullopt;
  Document doc = parse(host, std::move(*bytes));
  const Section* s = findSection(doc, section);
  if (!s) return std::nullopt;
  auto n = findEntry(doc, *s, key);
  if (!n) return std::nullopt;
  return doc.lines[*n].value;
}

// A name or value that would not read back as written: a line break would
// start a new line of its own, an "=" would end the key early, a key that
// begins like a header or a comment would not be an entry at all.
bool readsBack(const String& section, const String& key, const String& value) {
  auto oneLine = [](const String& s) { return s.find_first_of(u"\r\n") == String::npos; };
  if (!oneLine(section) || !oneLine(key) || !oneLine(value)) return false;
  if (key.find(u'=') != String::npos) return false;
  return key.empty() || (key[0] != u'[' && key[0] != u';');
}

}  // namespace

std::uint32_t PortablePrivateProfile::getInt(const String& section, const String& key, std::int32_t defaultValue,
                                             const String& file) {
  auto found = lookup(files_, section, key, file);
  String value = found ? unquote(*found) : String();
  if (value.empty()) return static_cast<std::uint32_t>(defaultValue);
  return leadingNumber(value);
}

String PortablePrivateProfile::getString(const String& section, const String& key, const String& defaultValue,
                                         std::uint32_t size, const String& file) {
  String value;
  if (auto found = lookup(files_, section, key, file)) {
    value = unquote(*found);
  } else {
    value = defaultValue;
    while (!value.empty() && value.back() == u' ') value.pop_back();
    value = unquote(std::move(value));
  }
  if (size == 0) return String();
  if (value.size() > size - 1) value.resize(size - 1);
  return value;
}

std::int32_t PortablePrivateProfile::writeString(const String& section, const String& key, const String& value,
                                                 const String& file) {
  const String sectionName = trimBlanks(section);
  const String keyName = trimBlanks(key);
  if (!readsBack(sectionName, keyName, value)) return 0;
  // A copy that a killed write left behind goes with the next write.
  const String temporary = file + u".tmp~";
  if (files_.fileExists(temporary)) files_.removeFile(temporary);

  auto bytes = files_.readFile(file);
  // A file that is there but cannot be read must not be replaced by one
  // that holds only this entry.
  if (!bytes && files_.fileExists(file)) return 0;
  Document doc = parse(files_, bytes ? std::move(*bytes) : std::string());
  // A UTF-16 file of odd length ends in half a character; completing it
  // keeps what we add aligned, so that it reads back.
  if (doc.encoding == Encoding::Utf16 && (doc.bytes.size() - doc.start) % 2 != 0)
    doc = parse(files_, doc.bytes + '\0');
  const std::string& b = doc.bytes;
  auto enc = [&](const String& text) { return encode(files_, doc.encoding, text); };
  const String entry = keyName + u"=" + value + doc.lineBreak;
  // Whether the file's last line has no line break of its own.
  const bool openEnd = !doc.lines.empty() && doc.lines.back().next == doc.lines.back().end;

  std::string updated;
  if (const Section* s = findSection(doc, sectionName)) {
    if (auto n = findEntry(doc, *s, keyName)) {
      // The key as written, "=" and the blanks after it stay.
      const Line& line = doc.lines[*n];
      std::size_t at = line.text.find(u'=') + 1;
      while (at < line.text.size() && isBlank(line.text[at])) ++at;
      updated = b.substr(0, line.begin) + enc(line.text.substr(0, at) + value) + b.substr(line.end);
    } else {
      // After the section's last line that is not blank, so that blank lines
      // before the next header stay where they are.
      std::optional<std::size_t> after = s->header;
      for (std::size_t k = s->first; k < s->last; ++k)
        if (doc.lines[k].kind != Line::Kind::Blank) after = k;
      std::size_t pos = doc.start;
      String text = entry;
      if (after) {
        const Line& line = doc.lines[*after];
        pos = line.next;
        if (line.next == line.end) text = doc.lineBreak + text;
      }
      updated = b.substr(0, pos) + enc(text) + b.substr(pos);
    }
  } else {
    String text = (openEnd ? doc.lineBreak : String()) + u"[" + sectionName + u"]" + doc.lineBreak + entry;
    updated = b + enc(text);
  }

  // The whole new file goes beside the old one first and then takes its
  // place in one step, so a failure never leaves a half-written file.
  if (!files_.writeFile(temporary, updated) || !files_.replaceFile(temporary, file)) {
    files_.removeFile(temporary);
    return 0;
  }
  return 1;
}

}  // namespace kw
