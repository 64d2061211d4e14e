/*
 * Reads entries line by line into a database of its own and merges that into the caller's only
 * after the last line has passed, so a malformed line leaves the caller's texts untouched. Loading
 * from a path puts a size-bounded read in front of the same parser. Each line is consumed from its
 * front: language number, key, equals sign, and the escapes are resolved last, in what remains.
 */
#include "sim/text_file.h"

#include "outside/text.h"
#include "sim/bounded_file.h"

namespace kw {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool unescape(std::string_view text, std::string& out, std::string& reason) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // Steps onto the character after the backslash; without the check a text ending in one would
    // be read past its end.
    if (++i == text.size()) {
      reason = "a backslash at the end of the text";
      return false;
    }
    switch (text[i]) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 's': out.push_back(' '); break;
      case '\\': out.push_back('\\'); break;
      default:
        reason = std::string("unknown escape \"\\") + text[i] + "\"";
        return false;
    }
  }
  return true;
}

// One line without its end; false and a reason when it is malformed.
bool parseLine(std::string_view line, TextDatabase& into, std::string& reason) {
  // Runs before comment lines are skipped, so invalid bytes in a comment reject the file too.
  if (!validUtf8(line)) {
    reason = "not valid UTF-8";
    return false;
  }
  std::string_view rest = trimBlanks(line);
  if (rest.empty() || rest.front() == '#') return true;

  std::size_t digits = 0;
  std::int64_t language = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    language = language * 10 + (rest[digits] - '0');
    // Tested after each digit, so the 64-bit number cannot overflow however many digits follow:
    // 2147483647 passes, 2147483648 is refused.
    if (language > 2147483647) {
      reason = "language number too large";
      return false;
    }
    ++digits;
  }
  if (digits == 0) {
    reason = "no language number at the start";
    return false;
  }
  if (digits == rest.size() || !isBlank(rest[digits])) {
    reason = digits == rest.size() ? "no key after the language number" : "no blank after the language number";
    return false;
  }
  rest = trimBlanks(rest.substr(digits));

  std::size_t keyEnd = 0;
  while (keyEnd < rest.size() && !isBlank(rest[keyEnd]) && rest[keyEnd] != '=') ++keyEnd;
  // For "1 = x" the rest starts with the equals sign, so keyEnd stays 0.
  if (keyEnd == 0) {
    reason = "no key after the language number";
    return false;
  }
  std::string_view key = rest.substr(0, keyEnd);
  rest = trimBlanks(rest.substr(keyEnd));
  if (rest.empty() || rest.front() != '=') {
    reason = "no \"=\" after the key";
    return false;
  }

  std::string text;
  // Trimming comes before unescaping, so a blank written as \s at either end survives. Only the
  // first equals sign separates; later ones belong to the text.
  if (!unescape(trimBlanks(rest.substr(1)), text, reason)) return false;
  into.set(static_cast<std::int32_t>(language), u16(key), u16(text));
  return true;
}

}  // namespace

std::string TextFileError::message() const {
  return line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
}

std::optional<TextFileError> parseTextDatabase(std::string_view content, TextDatabase& into) {
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  TextDatabase parsed;
  std::size_t number = 0;
  while (!content.empty()) {
    ++number;
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // A last line without a line feed is still parsed, and a final line feed opens no further
    // line.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string reason;
    if (!parseLine(line, parsed, reason)) return TextFileError{number, reason};
  }
  into.merge(parsed);
  return std::nullopt;
}

std::optional<TextFileError> loadTextDatabaseFile(const std::string& path, TextDatabase& into) {
  auto content = readBoundedFile(path, kTextFileLimit);
  if (auto* refused = std::get_if<FileRefusal>(&content)) return TextFileError{0, refused->reason};
  return parseTextDatabase(std::get<std::string>(content), into);
}

}  // namespace kw
