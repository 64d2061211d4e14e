/*
 * Reads scenario text into typed commands and writes values back in the same notation.
 * parseScenario takes the text line by line, tokenize splits a line into bare words and strings,
 * and a LineParser consumes these from left to right: parseCommand chooses the action by the first
 * word, expectation handles what follows expect, and value reads a value with its type. Anything
 * refused is thrown as Bad, which parseScenario turns into an error with the line's number. quote
 * and formatValue go the other way, for messages and records.
 */
#include "host/scenario_parser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kw::scenario {

namespace {

// A name's index is the number of its Field enumerator: named casts the index to the enum and
// fieldName goes back by it. A name inserted in the middle without the same change to Field shifts
// the meaning of those after it.
constexpr std::array<std::string_view, 21> kFieldNames = {
    "Zustand",         "Schritt",      "Zaehler",      "StationStatus",      "Verbunden",
    "AlleSenden",      "Beenden",      "ZustandAlt",   "ZustandNeu",         "Initialisiert",
    "AnzahlVariablen", "LogfileLevel", "LogfileSize",  "LogfilePath",        "LogDatei",
    "TimerNewConnection", "TimerTestConnection", "TimerTimeOut", "StationName", "ZustandVariable",
    "Hoehe"};

// The order must follow SurfaceProperty in the same way. A session record writes these very names
// after expect surface, so a name changed only here makes such a record fail to parse.
constexpr std::array<std::string_view, 9> kSurfaceNames = {
    "KommText.TextOff",        "FehlerText.TextOff",    "Ueberschrift.Text",
    "ShapeKomm.FillColor",     "CommandLogFile.BackColor", "CommandReset.Enabled",
    "CommandLevel.Caption",    "CommandTest.Visible",   "Timer.Enabled"};

// Deeper nesting of arrays or of on-messages has no use and would only let a
// hostile file exhaust the stack.
constexpr int kMaxDepth = 16;

// Only one of word and text is filled, and quoted says which. The flag is needed for meaning too:
// bare true is a Boolean, while "true" in quotes is a string, and an empty string differs from a
// missing word.
struct Token {
  bool quoted = false;
  std::string word;  // a bare word, as written
  String text;       // a string's content
};

// Raised inside the parser only; parseScenario turns it into a ParseError.
struct Bad {
  std::string reason;
};

std::string shown(std::string_view word) {
  std::string out = "'";
  out += word.substr(0, 60);
  if (word.size() > 60) out += "...";
  return out + "'";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line into words and strings; drops the comment.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    // Strings are consumed whole further down, so a hash inside one never gets here. A hash
    // directly after a word does, since it ends the word: "tick#x" reads as tick.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      std::string raw;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          raw += d;
          continue;
        }
        // A backslash as the last character has nothing to escape; without this test the next read
        // would go past the end of the line.
        if (i >= line.size()) throw Bad{"unterminated string"};
        char e = line[i++];
        switch (e) {
          case '"': raw += '"'; break;
          case '\\': raw += '\\'; break;
          case 'r': raw += '\r'; break;
          case 'n': raw += '\n'; break;
          case 't': raw += '\t'; break;
          default:
            throw Bad{"unknown escape \\" + std::string(1, e) + " in a string (known: \\\" \\\\ \\r \\n \\t)"};
        }
      }
      if (!closed) throw Bad{"unterminated string"};
      // Two strings written without a blank between them are refused here instead of being taken
      // as two operands.
      if (i < line.size() && !isBlank(line[i]) && line[i] != '#')
        throw Bad{"a string must be followed by a blank"};
      // The bytes are collected first and converted once, so that a character of several UTF-8
      // bytes is not torn apart.
      t.text = u16(raw);
    } else {
      std::size_t start = i;
      while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') throw Bad{"a quote inside the word " + shown(line.substr(start, i - start))};
        ++i;
      }
      t.word = std::string(line.substr(start, i - start));
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// The form is checked by hand because std::from_chars stops quietly at the first character that is
// no digit and takes no leading plus. "+5" gives 5, "+-5" and "5x" are refused, and a number
// beyond 64 bits fails through the error code.
bool parseInteger(std::string_view s, std::int64_t& out) {
  std::size_t sign = !s.empty() && (s.front() == '+' || s.front() == '-') ? 1 : 0;
  if (s.size() == sign) return false;
  for (std::size_t i = sign; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Decimal notation only: sign, digits, optional fraction, optional exponent.
bool parseReal(std::string_view s, double& out) {
  // Walking through the characters first keeps out words such as "inf" and "nan", which
  // std::from_chars would accept. One digit on either side of the point is enough, so ".5" and
  // "5." pass, while "." and "1e" do not.
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
    return n;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t whole = digits();
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (whole + fraction == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != s.size()) return false;
  std::string_view body = s;
  if (body.front() == '+') body.remove_prefix(1);
  auto r = std::from_chars(body.data(), body.data() + body.size(), out);
  return r.ec == std::errc() && r.ptr == body.data() + body.size() && std::isfinite(out);
}

// How large a number written without a type prefix may be. Values of PLC and server variables and
// array elements get 16 bits, field and surface expectations 32: 40000 is refused in plc set but
// accepted in expect field.
enum class NumberRoom { I2, I4 };

// A cursor over the tokens of one line. The readers take a token, move pos_ on and throw Bad when
// it does not fit; each command finishes with end(), so that surplus words are an error and not
// ignored. peek does not check the bounds, so atEnd has to be asked before it. References returned
// by next stay valid because t_ is not changed after construction.
class LineParser {
 public:
  explicit LineParser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  Command parseCommand(int depth);

 private:
  bool atEnd() const { return pos_ >= t_.size(); }
  const Token& peek() const { return t_[pos_]; }

  std::string describeToken(const Token& t) const {
    return t.quoted ? "the string " + quote(t.text).substr(0, 60) : shown(t.word);
  }

  const Token& next(const std::string& what) {
    if (atEnd()) throw Bad{"missing " + what};
    return t_[pos_++];
  }

  std::string word(const std::string& what) {
    const Token& t = next(what);
    if (t.quoted) throw Bad{"expected " + what + ", found " + describeToken(t)};
    return t.word;
  }

  String string(const std::string& what) {
    const Token& t = next(what);
    if (!t.quoted) throw Bad{"expected " + what + " in double quotes, found " + describeToken(t)};
    return t.text;
  }

  // A key may be written bare or quoted.
  String name(const std::string& what) {
    const Token& t = next(what);
    return t.quoted ? t.text : u16(t.word);
  }

  // Both limits are included. A number in quotes is refused, which lets callers tell an optional
  // string from a count that follows it.
  std::int64_t integer(const std::string& what, std::int64_t lo, std::int64_t hi) {
    const Token& t = next(what);
    std::int64_t v = 0;
    if (t.quoted || !parseInteger(t.word, v))
      throw Bad{"expected " + what + " (a whole number), found " + describeToken(t)};
    if (v < lo || v > hi)
      throw Bad{what + " " + t.word + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"};
    return v;
  }

  void end() {
    if (!atEnd()) throw Bad{"unexpected " + describeToken(peek()) + " at the end of the command"};
  }

  // The next word as the entry of a table of names, in the order of E.
  template <class E, std::size_t N>
  E named(const std::array<std::string_view, N>& names, const std::string& expected, const std::string& kind) {
    // The comparison is exact, including upper and lower case.
    std::string w = word(expected);
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == w) return static_cast<E>(i);
    throw Bad{"unknown " + kind + " " + shown(w)};
  }

  Op op() {
    std::string w = word("an operation");
    if (auto o = simOpFromName(w)) return *o;
    throw Bad{"unknown operation " + shown(w)};
  }

  Value value(NumberRoom room, int depth);
  Variant variable(int depth) { return value(NumberRoom::I2, depth).variant; }

  Action expectation(int depth);

  std::vector<Token> t_;
  std::size_t pos_ = 0;
};

Value LineParser::value(NumberRoom room, int depth) {
  // Commands hand their own depth down to here, so nested on-messages and nested arrays draw on
  // one limit: depth 16 is still read, 17 is refused.
  if (depth > kMaxDepth) throw Bad{"arrays nested too deeply"};
  const Token& t = next("a value");
  Value v;
  if (t.quoted) {
    v.variant = Variant::str(t.text);
    return v;
  }
  const std::string& w = t.word;
  if (w == "true" || w == "false") {
    v.variant = Variant::boolean(w == "true");
    return v;
  }
  if (w == "empty") return v;
  if (w == "array") {
    // An array takes all the tokens that are left, at every level, so nothing can follow an inner
    // array: "array 1 array 2 3" is 1 and then an array of 2 and 3. The word array alone gives an
    // array without elements.
    std::vector<Variant> elements;
    while (!atEnd()) elements.push_back(value(NumberRoom::I2, depth + 1).variant);
    v.variant = Variant::array(std::move(elements));
    return v;
  }
  auto typed = [&](std::string_view prefix) { return w.size() >= prefix.size() && w.compare(0, prefix.size(), prefix) == 0; };
  std::int64_t n = 0;
  // With a prefix the type is fixed whatever the size: i4:5 stays a 32-bit value, and i2:40000 is
  // refused because 32767 is the largest. The room given by the caller plays no part.
  if (typed("i2:") || typed("i4:")) {
    bool i2 = typed("i2:");
    if (!parseInteger(std::string_view(w).substr(3), n)) throw Bad{"not a whole number: " + shown(w)};
    std::int64_t lo = i2 ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
    std::int64_t hi = i2 ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
    if (n < lo || n > hi) throw Bad{"value " + shown(w) + " is out of range of its type"};
    v.variant = i2 ? Variant::i2(static_cast<std::int16_t>(n)) : Variant::i4(static_cast<std::int32_t>(n));
    return v;
  }
  if (typed("r8:")) {
    double d = 0;
    if (!parseReal(std::string_view(w).substr(3), d)) throw Bad{"not a number: " + shown(w)};
    v.variant = Variant::r8(d);
    return v;
  }
  if (!parseInteger(w, n)) throw Bad{"not a value: " + shown(w)};
  std::int64_t lo = room == NumberRoom::I2 ? std::numeric_limits<std::int16_t>::min()
                                           : std::numeric_limits<std::int32_t>::min();
  std::int64_t hi = room == NumberRoom::I2 ? std::numeric_limits<std::int16_t>::max()
                                           : std::numeric_limits<std::int32_t>::max();
  if (n < lo || n > hi)
    throw Bad{"the bare number " + w + " does not fit " + (room == NumberRoom::I2 ? "16" : "32") +
              " bits (write i4:" + w + " or r8:" + w + ")"};
  // The result records that no type was written and keeps the number beside the variant. The
  // variant gets the smaller type that holds it: 300 becomes I2, and 40000, possible only with
  // 32-bit room, becomes I4.
  v.bare = true;
  v.number = n;
  v.variant = n >= std::numeric_limits<std::int16_t>::min() && n <= std::numeric_limits<std::int16_t>::max()
                  ? Variant::i2(static_cast<std::int16_t>(n))
                  : Variant::i4(static_cast<std::int32_t>(n));
  return v;
}

Action LineParser::expectation(int depth) {
  std::string what = word("what to expect");
  // value() reads arrays wherever it is called, so the places that cannot hold one have to refuse
  // it themselves, after reading.
  auto noArray = [](const Value& v, const std::string& of) {
    if (v.variant.isArray()) throw Bad{"an array is no value of " + of};
  };
  if (what == "plc" || what == "server") {
    String n = string("a variable name");
    Variant v = variable(depth);
    end();
    if (what == "plc") return cmd::ExpectPlc{std::move(n), std::move(v)};
    return cmd::ExpectServer{std::move(n), std::move(v)};
  }
  if (what == "field") {
    auto f = named<Field>(kFieldNames, "a field name", "field");
    Value v = value(NumberRoom::I4, depth);
    noArray(v, "a field");
    end();
    return cmd::ExpectField{f, std::move(v)};
  }
  if (what == "surface") {
    auto p = named<SurfaceProperty>(kSurfaceNames, "CONTROL.PROPERTY", "surface property");
    Value v = value(NumberRoom::I4, depth);
    noArray(v, "a surface property");
    end();
    return cmd::ExpectSurface{p, std::move(v)};
  }
  if (what == "log-count") {
    cmd::ExpectLogCount c;
    // The kind may be left out, and the number of tokens left decides, not their form: in "expect
    // log-count E 3" pos_ is 2 of 4, so E is the kind; in "expect log-count 3" only the count
    // remains.
    if (pos_ + 2 == t_.size()) c.kind = name("a kind letter");
    c.count = integer("a line count", 0, std::numeric_limits<std::int64_t>::max());
    end();
    return c;
  }
  if (what == "log-line") {
    cmd::ExpectLogLine c;
    c.index = integer("a line number", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (c.index == 0) throw Bad{"log lines are counted from 1 (the oldest) or -1 (the newest); 0 is none"};
    c.kind = string("a kind letter");
    c.text = string("a text");
    end();
    return c;
  }
  if (what == "log-has") {
    cmd::ExpectLogHas c;
    c.kind = string("a kind letter");
    c.text = string("a text");
    end();
    return c;
  }
  if (what == "no-log") {
    end();
    return cmd::ExpectNoLog{};
  }
  if (what == "log-size-at-most") {
    cmd::ExpectLogSizeAtMost c{integer("a size in bytes", 0, std::numeric_limits<std::int64_t>::max())};
    end();
    return c;
  }
  if (what == "reports") {
    cmd::ExpectReports c{integer("a count", 0, std::numeric_limits<std::int64_t>::max())};
    end();
    return c;
  }
  if (what == "report-last") {
    cmd::ExpectReportLast c;
    const Token& t = next("an error number");
    std::int64_t n = 0;
    std::string_view w = t.word;
    // The number is a whole one or has the prefix r8:, and ends up as a double either way. The
    // second branch has no body because parseReal has already stored the number while the
    // condition was tested.
    if (!t.quoted && parseInteger(w, n)) {
      c.number = static_cast<double>(n);
    } else if (!t.quoted && w.size() > 3 && w.substr(0, 3) == "r8:" && parseReal(w.substr(3), c.number)) {
    } else {
      throw Bad{"expected an error number, found " + describeToken(t)};
    }
    c.text = string("a text");
    end();
    return c;
  }
  if (what == "calls") {
    cmd::ExpectCalls c;
    c.op = op();
    // Only reads and writes of values can be narrowed to one variable. The quotes tell the name
    // from the count, which must be bare; with another operation a string falls through to
    // integer() and is refused.
    if ((c.op == Op::ReadValue || c.op == Op::WriteValue) && !atEnd() && peek().quoted) c.variable = string("a variable name");
    c.count = integer("a call count", 0, std::numeric_limits<std::int64_t>::max());
    end();
    return c;
  }
  if (what == "ini") {
    cmd::ExpectIni c;
    c.key = name("a key");
    c.value = string("a value");
    end();
    return c;
  }
  if (what == "started") {
    cmd::ExpectStarted c{string("a text")};
    end();
    return c;
  }
  if (what == "host-alive") {
    end();
    return cmd::ExpectHostAlive{};
  }
  throw Bad{"unknown expectation " + shown(what)};
}

// Gives -1 when two digits do not stand at that place, also when the text ends too early, so
// callers must test for a negative result: "07" gives 7, "7:" gives -1.
int twoDigits(std::string_view s, std::size_t at) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

void parseTime(const String& text, cmd::Clock& c) {
  std::string s = utf8(text);
  // Length and separators are settled first, so that the three reads below fall on the right
  // places; a part that is not two digits comes back as -1 and is caught by the range test.
  // 23:59:59 is the last time accepted.
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') throw Bad{"a time is written \"hh:mm:ss\", found " + quote(text)};
  c.hour = twoDigits(s, 0);
  c.minute = twoDigits(s, 3);
  c.second = twoDigits(s, 6);
  if (c.hour < 0 || c.minute < 0 || c.second < 0 || c.hour > 23 || c.minute > 59 || c.second > 59)
    throw Bad{"no time of day: " + quote(text)};
}

void parseDate(const String& text, cmd::Clock& c) {
  std::string s = utf8(text);
  if (s.size() != 10 || s[2] != '.' || s[5] != '.') throw Bad{"a date is written \"dd.mm.yyyy\", found " + quote(text)};
  c.day = twoDigits(s, 0);
  c.month = twoDigits(s, 3);
  // The year is read as two pairs, so 1987 becomes 19 * 100 + 87. Both are tested for -1 before
  // they are combined, as the sum would hide which part failed.
  int hi = twoDigits(s, 6), lo = twoDigits(s, 8);
  if (c.day < 0 || c.month < 0 || hi < 0 || lo < 0) throw Bad{"no date: " + quote(text)};
  c.year = hi * 100 + lo;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
  // The month has to be tested before the table is used: the conditions are evaluated from left to
  // right, and month 0 or 13 would otherwise index outside kDays. For February a leap year adds
  // one day to the 28, so the 29th passes in 2000 but not in 1900.
  if (c.year < 100 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0))
    throw Bad{"no date: " + quote(text)};
}

// Chooses the action by the first word and reads its operands in the order they are written. Line
// number and text are not set here; parseScenario adds them through stamp once the whole line has
// been accepted.
Command LineParser::parseCommand(int depth) {
  if (depth > kMaxDepth) throw Bad{"on-messages nested too deeply"};
  Command c;
  std::string verb = word("a command");
  if (verb == "ini") {
    String key = name("a key");
    String value = string("a value");
    end();
    c.action = cmd::Ini{std::move(key), std::move(value)};
  } else if (verb == "ini-remove") {
    String key = name("a key");
    end();
    c.action = cmd::IniRemove{std::move(key)};
  } else if (verb == "no-ini") {
    end();
    c.action = cmd::NoIni{};
  } else if (verb == "clock") {
    cmd::Clock clock;
    // One string is a time; with two, the date comes first. Whether the first is a date is known
    // only after looking for a second, so it is kept as text until then.
    String first = string("a time");
    if (atEnd()) {
      parseTime(first, clock);
    } else {
      parseDate(first, clock);
      clock.hasDate = true;
      parseTime(string("a time"), clock);
    }
    end();
    c.action = clock;
  } else if (verb == "text") {
    cmd::Text t;
    t.language = static_cast<std::int32_t>(
        integer("a language", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    t.key = name("a text key");
    t.text = string("a text");
    end();
    c.action = std::move(t);
  } else if (verb == "create") {
    end();
    c.action = cmd::Create{};
  } else if (verb == "init") {
    cmd::Init i;
    i.nummer = static_cast<std::int16_t>(integer("a machine number", -32768, 32767));
    i.aktuelleMaschine = static_cast<std::int16_t>(integer("a current machine", -32768, 32767));
    i.name = string("a machine name");
    end();
    c.action = std::move(i);
  } else if (verb == "tick") {
    // Without a number one tick is meant; 0 is allowed and kMaxTicks is the upper limit.
    cmd::Tick t{1};
    if (!atEnd()) t.count = integer("a number of ticks", 0, kMaxTicks);
    end();
    c.action = t;
  } else if (verb == "plc" || verb == "server") {
    std::string sub = word("'set'");
    if (sub != "set") throw Bad{"expected 'set' after " + shown(verb) + ", found " + shown(sub)};
    String n = string("a variable name");
    Variant v = variable(depth);
    end();
    if (verb == "plc")
      c.action = cmd::PlcSet{std::move(n), std::move(v)};
    else
      c.action = cmd::ServerSet{std::move(n), std::move(v)};
  } else if (verb == "station") {
    std::string sub = word("'status'");
    if (sub != "status") throw Bad{"expected 'status' after 'station', found " + shown(sub)};
    c.action = cmd::StationStatus{static_cast<std::int32_t>(
        integer("a station status", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))};
    end();
  } else if (verb == "fail" || verb == "heal") {
    Op o = op();
    std::optional<String> variable;
    // The name is optional and recognised by its quotes, so that in a fail command a bare number
    // here is still read as the count.
    if ((o == Op::ReadValue || o == Op::WriteValue) && !atEnd() && peek().quoted) variable = string("a variable name");
    if (verb == "heal") {
      end();
      c.action = cmd::Heal{o, std::move(variable)};
    } else {
      // No number leaves the count unset, which stays distinct from every number given, since the
      // smallest one accepted is 1. heal takes no count and refuses one through end().
      std::optional<std::int64_t> count;
      if (!atEnd()) count = integer("a number of calls", 1, std::numeric_limits<std::int32_t>::max());
      end();
      c.action = cmd::Fail{o, std::move(variable), count};
    }
  } else if (verb == "click") {
    std::string b = word("a button");
    cmd::Click k{};
    if (b == "Reset") k.target = ClickTarget::Reset;
    else if (b == "Level") k.target = ClickTarget::Level;
    else if (b == "LogFile") k.target = ClickTarget::LogFile;
    else if (b == "Test") k.target = ClickTarget::Test;
    else throw Bad{"unknown button " + shown(b) + " (Reset, Level, LogFile, Test)"};
    end();
    c.action = k;
  } else if (verb == "language") {
    c.action = cmd::Language{static_cast<std::int32_t>(
        integer("a language", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))};
    end();
  } else if (verb == "resize") {
    const Token& t = next("a height");
    std::int64_t n = 0;
    double h = 0;
    std::string_view w = t.word;
    // Both notations are held to the same limit of 100000000 either way. The r8: branch is empty
    // because parseReal fills h within the condition, and the limit is tested after that.
    if (!t.quoted && parseInteger(w, n) && n >= -100000000 && n <= 100000000)
      h = static_cast<double>(n);
    else if (!t.quoted && w.size() > 3 && w.substr(0, 3) == "r8:" && parseReal(w.substr(3), h) && std::fabs(h) <= 1e8) {
    } else
      throw Bad{"expected a height in twips, found " + describeToken(t)};
    end();
    c.action = cmd::Resize{h};
  } else if (verb == "notify") {
    String n = string("a variable name");
    end();
    c.action = cmd::Notify{std::move(n)};
  } else if (verb == "terminate") {
    end();
    c.action = cmd::Terminate{};
  } else if (verb == "destroy") {
    end();
    c.action = cmd::Destroy{};
  } else if (verb == "on-messages") {
    if (atEnd()) throw Bad{"on-messages needs a command to run"};
    // The rest of the line is parsed as a complete command, which also checks that nothing is left
    // over, so end() is not called again here. Passing depth + 1 is what bounds the recursion when
    // on-messages commands are nested.
    auto inner = std::make_shared<Command>(parseCommand(depth + 1));
    c.action = cmd::OnMessages{std::move(inner)};
  } else if (verb == "reset-counts") {
    end();
    c.action = cmd::ResetCounts{};
  } else if (verb == "expect") {
    c.action = expectation(depth);
  } else {
    throw Bad{"unknown command " + shown(verb)};
  }
  return c;
}

// A command run later by on-messages reports the line it was written on.
void stamp(Command& c, int line, const std::string& text) {
  c.line = line;
  c.text = text;
  if (auto* later = std::get_if<cmd::OnMessages>(&c.action)) {
    // The inner command is held through a shared pointer, so a copy is stamped and put in its
    // place instead of changing the shared one. The recursion carries the same line and text into
    // deeper on-messages.
    auto inner = std::make_shared<Command>(*later->command);
    stamp(*inner, line, text);
    later->command = std::move(inner);
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view opName(Op op) { return simOpName(op); }
std::string_view fieldName(Field f) { return kFieldNames[static_cast<std::size_t>(f)]; }
std::string_view surfacePropertyName(SurfaceProperty p) { return kSurfaceNames[static_cast<std::size_t>(p)]; }

// The counterpart of the strings in tokenize: the five characters escaped here are the five
// escapes known there, so a change to one needs the other. Stretches without escapes are gathered
// and converted together, which keeps the two halves of a UTF-16 surrogate pair in one conversion.
std::string quote(StringView text) {
  std::string out = "\"";
  String plain;
  auto flush = [&] {
    out += utf8(plain);
    plain.clear();
  };
  for (char16_t c : text) {
    const char* escape = c == u'"' ? "\\\"" : c == u'\\' ? "\\\\" : c == u'\r' ? "\\r" : c == u'\n' ? "\\n" : c == u'\t' ? "\\t" : nullptr;
    if (!escape) {
      plain += c;
      continue;
    }
    flush();
    out += escape;
  }
  flush();
  return out + "\"";
}

std::string formatValue(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::String: return quote(v.rawString());
    case Variant::Type::Array: {
      const ArrayData& a = v.rawArray();
      // Only a one-dimensional array from 0 has a notation; others are shown as the value model shows them.
      if (a.bounds.size() != 1 || a.bounds[0].lower != 0) return v.describe();
      // An array without elements gives just the word array, which value() reads back as an empty
      // one.
      std::string out = "array";
      for (const auto& e : a.elements) out += " " + formatValue(e);
      return out;
    }
    default: return v.describe();
  }
}

ParseResult parseScenario(std::string_view text) noexcept {
  ParseResult result;
  int line = 0;
  // Editors on Windows like to start a UTF-8 file with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  try {
    std::size_t at = 0;
    // The comparison includes the end, so an empty text or one ending in a line feed yields one
    // more empty line, which holds no tokens and is skipped. After the last line at is set to size
    // + 1, which ends the loop.
    while (at <= text.size()) {
      std::size_t nl = text.find('\n', at);
      std::string_view raw = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      ++line;
      // Moved on before the line is parsed, because the continue for a line without tokens would
      // otherwise read the same line for ever.
      at = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      try {
        if (!validUtf8(raw)) throw Bad{"the line is not valid UTF-8"};
        std::vector<Token> tokens = tokenize(raw);
        if (tokens.empty()) continue;
        LineParser p(std::move(tokens));
        Command c = p.parseCommand(0);
        std::size_t hash = raw.size();
        // The text for messages: up to the comment, outside any string.
        bool inString = false;
        // Follows the rules of tokenize for strings: a backslash inside one skips the next
        // character, so an escaped quote does not end the string and a hash after it is still
        // content. The line has been accepted by now, so its strings are closed.
        for (std::size_t i = 0; i < raw.size(); ++i) {
          if (raw[i] == '\\' && inString) {
            ++i;
            continue;
          }
          if (raw[i] == '"') inString = !inString;
          if (raw[i] == '#' && !inString) {
            hash = i;
            break;
          }
        }
        c.text = std::string(trimmed(raw.substr(0, hash)));
        // The text passed in is the command's own, which stamp assigns to itself; std::string
        // allows that.
        stamp(c, line, c.text);
        result.commands.push_back(std::move(c));
      } catch (const Bad& b) {
        // Commands from earlier lines are dropped, so that a caller gets either the whole scenario
        // or an error, not the first part of one.
        result.commands.clear();
        result.error = ParseError{line, b.reason};
        return result;
      }
    }
  } catch (const std::exception& e) {
    // Reached by exceptions other than Bad, such as a failed allocation. They have to end here,
    // because the function is noexcept and one that escaped would terminate the program.
    result.commands.clear();
    result.error = ParseError{line, std::string("cannot read the file: ") + e.what()};
  } catch (...) {
    result.commands.clear();
    result.error = ParseError{line, "cannot read the file"};
  }
  return result;
}

}  // namespace kw::scenario
