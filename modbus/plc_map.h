#pragma once
// Where each PLC variable lives on a Modbus server: read from a map file of
// one entry a line, "NAME = AREA ADDRESS TYPE", in UTF-8.
//
//   # comment lines and blank lines are ignored
//   Ch-1.M1_T_OCR<.mM1_ocr_zustand1> = hr 100 int16
//   Ch-1.M1_T_OCR<.mM1_ocr_send1> = coil 0 bool
//   Ch-1.M1_T_OCR<.mM1_ocr_text1_11> = hr 110 string 10
//
// The name is everything before the line's last '=', blanks around it
// dropped; comments are whole lines.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/text.h"

namespace kw::modbus {

enum class Area { HoldingRegister, Coil };  // "hr", "coil"
enum class Type { Int16, Bool, Text };      // "int16", "bool", "string N"

// A map is a line a variable; a larger file is refused before it is read.
inline constexpr std::uint64_t kMaxMapBytes = 1024 * 1024;

// The most registers one request reads or writes (function code 16).
inline constexpr int kMaxTextRegisters = 123;

struct Entry {
  String name;
  Area area = Area::HoldingRegister;
  std::uint16_t address = 0;  // zero-based protocol address
  Type type = Type::Int16;
  std::uint16_t count = 1;  // registers of a text; 1 otherwise
  int line = 0;             // where the file names it
};

class Map {
 public:
  const Entry* find(const String& name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  void add(Entry e);

 private:
  std::vector<Entry> entries_;
  std::map<String, std::size_t> byName_;
};

struct MapError {
  std::string file;  // empty for a text parsed on its own
  int line = 0;      // 0: the file as a whole
  std::string message;
  // "FILE: line 3: ...", parts left out when not known.
  std::string describe() const;
};

// The whole text or nothing: the first error rejects the file.
std::optional<MapError> parseMap(std::string_view text, Map& out);
// A folder, a device, a pipe or a file of more than kMaxMapBytes is refused unread.
std::optional<MapError> loadMapFile(const std::string& path, Map& out);

// "hr", "coil"; "int16", "bool", "string N".
std::string areaName(Area area);
std::string typeName(const Entry& e);

}  // namespace kw::modbus
