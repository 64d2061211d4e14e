/*
 * Turns a map text into a Map and refuses it at the first line that breaks a rule. parseMap cuts
 * the text into lines, parseEntry makes one line into an Entry or a reason, and Map::find and
 * overlapping check that entry against the ones already taken. Errors travel as returned values:
 * parseEntry gives the reason, parseMap adds the line and loadMapFile the path.
 */
#include "modbus/plc_map.h"

#include <algorithm>

#include "sim/bounded_file.h"

namespace kw::modbus {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Decimal digits only (leading zeros too), at most max.
std::optional<long> number(std::string_view s, long max) {
  if (s.empty()) return std::nullopt;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped at max + 1, so that a long run of digits cannot overflow yet still counts as too
    // large: with max 65535, "6553500" stays at 65536 and is refused.
    v = std::min(v * 10 + (c - '0'), max + 1);
  }
  if (v > max) return std::nullopt;
  return v;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// One entry line, or the reason it is malformed.
std::optional<std::string> parseEntry(std::string_view line, Entry& e) {
  auto eq = line.rfind('=');
  if (eq == std::string_view::npos) return "expected NAME = AREA ADDRESS TYPE";
  std::string_view name = trim(line.substr(0, eq));
  if (name.empty()) return "no variable name before '='";
  e.name = u16(name);
  // A name must come back byte for byte from both conversions, so that the name looked up later is
  // the one in the file.
  if (utf8(e.name) != name) return "the variable name is not UTF-8";
  auto w = words(line.substr(eq + 1));
  if (w.size() < 3) return "expected AREA ADDRESS TYPE after '='";
  if (w[0] == "hr") e.area = Area::HoldingRegister;
  else if (w[0] == "coil") e.area = Area::Coil;
  else return "unknown area " + quoted(w[0]) + " (hr or coil)";
  auto address = number(w[1], 65535);
  if (!address) return "address " + quoted(w[1]) + " is not a number from 0 to 65535";
  e.address = static_cast<std::uint16_t>(*address);
  // The number of words the type uses, and so also the index of the first surplus one: in "hr 100
  // int16 x" it is w[3], "x".
  std::size_t expected = 3;
  if (w[2] == "int16") {
    e.type = Type::Int16;
  } else if (w[2] == "bool") {
    e.type = Type::Bool;
  } else if (w[2] == "string") {
    e.type = Type::Text;
    expected = 4;
    if (w.size() < 4) return "string needs its number of registers";
    auto n = number(w[3], kMaxTextRegisters);
    if (!n || *n == 0)
      return "string length " + quoted(w[3]) + " is not a number of registers from 1 to " +
             std::to_string(kMaxTextRegisters);
    e.count = static_cast<std::uint16_t>(*n);
  } else {
    return "unknown type " + quoted(w[2]) + " (int16, bool or string N)";
  }
  if (w.size() > expected) return "unexpected " + quoted(w[expected]) + " after the type";
  // A Boolean may also be a whole register: a PLC program's INT handshake word.
  if (e.type != Type::Bool && e.area != Area::HoldingRegister)
    return typeName(e) + " lives in holding registers (hr), not in " + areaName(e.area);
  // The last register counts, not the one after it: a string of 10 at 65526 ends at 65535 and
  // fits, at 65527 it is refused.
  if (long last = long{e.address} + e.count - 1; last > 65535)
    return "registers " + std::to_string(e.address) + " to " + std::to_string(last) + " pass the last address 65535";
  return std::nullopt;
}

// The entries of one area by first address, as indexes into the map, to
// find an overlap without comparing every pair.
using Spans = std::map<long, std::size_t>;

// The spans taken so far never overlap each other, so only two neighbours can clash: the first one
// starting at or after e, and the one before it. With 110 to 119 taken, a new entry at 115 is
// caught by the second test, one from 105 to 114 by the first.
const Entry* overlapping(const Spans& spans, const Map& map, const Entry& e) {
  long first = e.address, last = first + e.count - 1;
  auto next = spans.lower_bound(first);
  if (next != spans.end() && next->first <= last) return &map.entries()[next->second];
  if (next != spans.begin()) {
    const Entry& before = map.entries()[std::prev(next)->second];
    if (long{before.address} + before.count - 1 >= first) return &before;
  }
  return nullptr;
}

}  // namespace

// The pointer leads into entries_, so it holds only until the next add, which may move the
// entries.
const Entry* Map::find(const String& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &entries_[it->second];
}

// The index is taken before the entry is appended, and the name before it is moved away. A
// repeated name would hide the earlier entry from find, so parseMap looks it up first.
void Map::add(Entry e) {
  byName_[e.name] = entries_.size();
  entries_.push_back(std::move(e));
}

std::string MapError::describe() const {
  std::string out = file.empty() ? "" : file + ": ";
  if (line > 0) out += "line " + std::to_string(line) + ": ";
  return out + message;
}

std::string areaName(Area area) { return area == Area::Coil ? "coil" : "hr"; }

std::string typeName(const Entry& e) {
  switch (e.type) {
    case Type::Int16: return "int16";
    case Type::Bool: return "bool";
    case Type::Text: return "string " + std::to_string(e.count);
  }
  return "?";
}

std::optional<MapError> parseMap(std::string_view text, Map& out) {
  // A byte order mark left in place would become part of the first name, or keep a leading '#'
  // from being seen.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Map map;
  // Registers and coils are numbered apart, so hr 100 and coil 100 do not clash.
  Spans spans[2];
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // trim drops only blanks and tabs, so the '\r' of a Windows line end has to go first.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    Entry e;
    e.line = lineNo;
    if (auto reason = parseEntry(line, e)) return MapError{{}, lineNo, *reason};
    if (const Entry* first = map.find(e.name))
      return MapError{{}, lineNo, utf8(e.name) + " appears twice (first on line " + std::to_string(first->line) + ")"};
    Spans& area = spans[e.area == Area::Coil ? 1 : 0];
    if (const Entry* other = overlapping(area, map, e))
      return MapError{{}, lineNo, areaName(e.area) + " " + std::to_string(e.address) + " overlaps " + utf8(other->name) +
                                  " (line " + std::to_string(other->line) + ")"};
    // The size before the add is the index the new entry will get.
    area[e.address] = map.entries().size();
    map.add(std::move(e));
  }
  // Reached only when every line passed; after an error the caller's map is as it was.
  out = std::move(map);
  return std::nullopt;
}

std::optional<MapError> loadMapFile(const std::string& path, Map& out) {
  auto read = readBoundedFile(path, kMaxMapBytes);
  if (auto* refused = std::get_if<FileRefusal>(&read)) return MapError{path, 0, refused->reason};
  auto error = parseMap(std::get<std::string>(read), out);
  if (error) error->file = path;
  return error;
}

}  // namespace kw::modbus
