// The PLC map reader on arbitrary text: it must not crash, and whether it
// takes the text, at which line it stops and what entries it keeps must
// agree with a model of the file's rules written here from scratch. The
// texts of the entries that it took must also encode and decode whole.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "modbus/plc_map.h"
#include "modbus/register_text.h"
#include "outside/text.h"

namespace {

using kw::modbus::Area;
using kw::modbus::Type;

struct ModelEntry {
  std::string name;
  Area area;
  long address;
  Type type;
  long count;
  int line;
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number within [0, max], leading zeros allowed; -1 otherwise.
long decimalUpTo(const std::string& s, long max) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  std::size_t first = s.find_first_not_of('0');
  std::string digits = first == std::string::npos ? "0" : s.substr(first);
  if (digits.size() > 6) return -1;
  long v = std::stol(digits);
  return v <= max ? v : -1;
}

// Whether one line holds a well-formed entry (not yet compared with others).
bool modelLine(std::string line, ModelEntry& e) {
  std::size_t eq = line.find_last_of('=');
  if (eq == std::string::npos) return false;
  std::string name = line.substr(0, eq);
  while (!name.empty() && blank(name.back())) name.pop_back();
  std::size_t start = 0;
  while (start < name.size() && blank(name[start])) ++start;
  name = name.substr(start);
  if (name.empty() || !kw::validUtf8(name)) return false;
  std::vector<std::string> w;
  std::string word;
  for (char c : line.substr(eq + 1) + " ") {
    if (blank(c)) {
      if (!word.empty()) w.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  e.name = name;
  if (w.size() == 3 && (w[0] == "coil" || w[0] == "hr") && w[2] == "bool") {
    e.area = w[0] == "coil" ? Area::Coil : Area::HoldingRegister;
    e.type = Type::Bool;
    e.count = 1;
  } else if (w.size() == 3 && w[0] == "hr" && w[2] == "int16") {
    e.area = Area::HoldingRegister;
    e.type = Type::Int16;
    e.count = 1;
  } else if (w.size() == 4 && w[0] == "hr" && w[2] == "string") {
    e.area = Area::HoldingRegister;
    e.type = Type::Text;
    e.count = decimalUpTo(w[3], 123);
    if (e.count < 1) return false;
  } else {
    return false;
  }
  e.address = decimalUpTo(w[1], 65535);
  return e.address >= 0 && e.address + e.count - 1 <= 65535;
}

// The line the model stops at (0: it takes the text), and its entries.
int model(std::string text, std::vector<ModelEntry>& entries) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  int lineNo = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] != '#') {
      ModelEntry e{};
      e.line = lineNo;
      if (!modelLine(line, e)) return lineNo;
      for (const ModelEntry& o : entries) {
        if (o.name == e.name) return lineNo;
        bool sameArea = o.area == e.area;
        if (sameArea && o.address <= e.address + e.count - 1 && e.address <= o.address + o.count - 1) return lineNo;
      }
      entries.push_back(e);
    }
    if (end == std::string::npos) return 0;
    pos = end + 1;
  }
}

}  // namespace

KW_FUZZ_TARGET(plcmap) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kw::modbus::Map map;
  map.add(kw::modbus::Entry{u"before", Area::Coil, 1, Type::Bool, 1, 1});
  auto error = kw::modbus::parseMap(text, map);
  std::vector<ModelEntry> expected;
  const int stop = model(text, expected);
  if (error) {
    KW_FUZZ_CHECK(stop == error->line);
    KW_FUZZ_CHECK(!error->message.empty());
    // A rejected text leaves the map as it was.
    KW_FUZZ_CHECK(map.entries().size() == 1 && map.find(u"before"));
    return 0;
  }
  KW_FUZZ_CHECK(stop == 0);
  KW_FUZZ_CHECK(map.entries().size() == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const kw::modbus::Entry& got = map.entries()[i];
    const ModelEntry& want = expected[i];
    KW_FUZZ_CHECK(kw::utf8(got.name) == want.name);
    KW_FUZZ_CHECK(got.area == want.area && got.type == want.type);
    KW_FUZZ_CHECK(got.address == want.address && got.count == want.count && got.line == want.line);
    KW_FUZZ_CHECK(map.find(got.name) == &got);
    if (got.type == Type::Text) {
      // The name's Latin-1 part as a text of the entry: kept whole or refused.
      kw::String sample;
      for (char16_t c : got.name)
        if (c >= 0x20 && c < 0x7F) sample.push_back(c);
      std::vector<std::uint16_t> regs;
      auto refused = kw::modbus::encodeText(sample, got.count, regs);
      KW_FUZZ_CHECK(refused.has_value() == (sample.size() > 2u * got.count));
      if (!refused) KW_FUZZ_CHECK(kw::modbus::decodeText(regs.data(), regs.size()) == sample);
    }
  }
  return 0;
}
