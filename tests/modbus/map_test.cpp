/*
 * Ties two halves together: the parser that reads a text map of PLC variable names onto Modbus
 * coils and holding registers, and the generator that prints such a map. The parser tests feed
 * text to parseMap, or a file to loadMapFile, and look entries up by name; an empty result means
 * success, a filled one describes the fault. The template tests go the other way and pass the
 * output of mapTemplate back through parseMap, so both must agree on the format. A failing
 * parseMap or mapTemplate must leave its output argument as it was, which is why the tests fill it
 * beforehand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_folder.h"
#include "control/names.h"
#include "modbus/plc_map.h"
#include "modbus/plc_map_template.h"
#include "transfer/plc_names.h"

namespace kw::modbus {
namespace {

TEST(PlcMap, ReadsEntriesBetweenCommentsAndBlankLines) {
  Map map;
  // The text mixes a UTF-8 byte order mark, CRLF and LF line ends, tabs, an '=' without blanks,
  // trailing blanks and a last line that has no line end; none of these may end up in a name or a
  // field.
  auto error = parseMap(
      "\xEF\xBB\xBF# PLC variable name = area address type\r\n"
      "\r\n"
      "Ch-1.M1_T_OCR<.mM1_ocr_zustand1> = hr 100 int16\r\n"
      "   # indented comment\n"
      "\tCh-1.M1_T_OCR<.mM1_ocr_send1>=coil 0 bool\n"
      "Ch-1.M1_T_OCR<.mM1_ocr_text1_11> = hr\t110  string 10   \n"
      "Ch-1.M\xC3\xBC=1<a> = coil 65535 bool",
      map);
  ASSERT_FALSE(error) << error->describe();
  ASSERT_EQ(map.entries().size(), 4u);
  const Entry* state = map.find(u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->area, Area::HoldingRegister);
  EXPECT_EQ(state->address, 100);
  EXPECT_EQ(state->type, Type::Int16);
  EXPECT_EQ(state->line, 3);
  const Entry* send = map.find(u"Ch-1.M1_T_OCR<.mM1_ocr_send1>");
  ASSERT_TRUE(send);
  EXPECT_EQ(send->area, Area::Coil);
  EXPECT_EQ(send->type, Type::Bool);
  const Entry* text = map.find(u"Ch-1.M1_T_OCR<.mM1_ocr_text1_11>");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, Type::Text);
  EXPECT_EQ(text->count, 10);
  EXPECT_EQ(typeName(*text), "string 10");
  // The name runs to the last '=' and may hold any UTF-8 text.
  const Entry* odd = map.find(u"Ch-1.M\u00FC=1<a>");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->address, 65535);
  EXPECT_FALSE(map.find(u"Ch-1.M1_T_OCR<.mM1_ocr_read1>"));
}

TEST(PlcMap, RejectsTheWholeFileAtTheFirstFaultyLine) {
  struct Row {
    const char* text;
    int line;
    const char* message;
  };
  // Each message is only a part of the expected one. The ranges include both ends: ten registers
  // from 65530 end at 65530 + 10 - 1 = 65539, and five from 10 end at 14, so hr 14 collides
  // whichever entry comes first.
  const Row rows[] = {
      {"a = hr 1 int16\nb hr 2 int16\n", 2, "expected NAME = AREA ADDRESS TYPE"},
      {"# x\n = hr 1 int16\n", 2, "no variable name"},
      {"a = hr 1\n", 1, "expected AREA ADDRESS TYPE"},
      {"a = ir 1 int16\n", 1, "unknown area 'ir'"},
      {"a = HR 1 int16\n", 1, "unknown area 'HR'"},
      {"a = hr -1 int16\n", 1, "address '-1' is not a number from 0 to 65535"},
      {"a = hr 65536 int16\n", 1, "address '65536'"},
      {"a = hr 0x10 int16\n", 1, "address '0x10'"},
      {"a = hr 1 float\n", 1, "unknown type 'float'"},
      {"a = hr 1 string\n", 1, "string needs its number of registers"},
      {"a = hr 1 string 0\n", 1, "string length '0'"},
      {"a = hr 1 string 124\n", 1, "from 1 to 123"},
      {"a = hr 1 int16 2\n", 1, "unexpected '2' after the type"},
      {"a = hr 1 string 2 # why\n", 1, "unexpected '#'"},
      {"a = coil 1 int16\n", 1, "int16 lives in holding registers (hr), not in coil"},
      {"a = coil 1 string 2\n", 1, "string 2 lives in holding registers"},
      {"a = hr 65530 string 10\n", 1, "registers 65530 to 65539 pass the last address 65535"},
      {"a = hr 1 int16\n\nb = hr 2 int16\na = coil 3 bool\n", 4, "a appears twice (first on line 1)"},
      {"a = hr 10 string 5\nb = hr 14 int16\n", 2, "hr 14 overlaps a (line 1)"},
      {"a = hr 14 int16\nb = hr 10 string 5\n", 2, "hr 10 overlaps a (line 1)"},
      {"a = coil 7 bool\nb = coil 7 bool\n", 2, "coil 7 overlaps a (line 1)"},
      {"x\xFF = hr 1 int16\n", 1, "not UTF-8"},
  };
  for (const Row& r : rows) {
    Map map;
    // An entry put in beforehand shows that a failed parse neither adds to the map nor empties it.
    map.add(Entry{u"kept", Area::Coil, 1, Type::Bool, 1, 1});
    auto error = parseMap(r.text, map);
    ASSERT_TRUE(error) << r.text;
    EXPECT_EQ(error->line, r.line) << r.text;
    EXPECT_NE(error->message.find(r.message), std::string::npos) << r.text << " gave: " << error->message;
    EXPECT_EQ(error->describe(), "line " + std::to_string(r.line) + ": " + error->message);
    // Nothing of a rejected file is taken.
    EXPECT_EQ(map.entries().size(), 1u) << r.text;
  }
  // The same register in the other area and adjacent ranges do not overlap.
  Map map;
  // Here c covers hr 8 and 9 and d covers hr 5 and 6, so both touch a at hr 7 without sharing it.
  EXPECT_FALSE(parseMap("a = hr 7 int16\nb = coil 7 bool\nc = hr 8 string 2\nd = hr 5 string 2\n", map));
}

TEST(PlcMap, AFileNamesItselfInItsErrors) {
  testing::TempFolder folder;
  const std::string path = folder.path() + "/plant.map";
  // The unnamed stream closes at the end of the statement, so the content is written before
  // loadMapFile opens the file.
  std::ofstream(path) << "a = hr 1 int16\na = hr 2 int16\n";
  Map map;
  auto error = loadMapFile(path, map);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->describe(), path + ": line 2: a appears twice (first on line 1)");
  // A file that cannot be read has no faulty line, so the description goes straight from the path
  // to the reason.
  error = loadMapFile(folder.path() + "/none.map", map);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->describe(), folder.path() + "/none.map: cannot be read (no such file)");
}

TEST(PlcMapTemplate, MapsEveryVariableTheControlUsesInConsecutiveAddresses) {
  std::string text;
  ASSERT_FALSE(mapTemplate(Layout{u"L1", 2, 100, 4}, text));
  Map map;
  auto error = parseMap(text, map);
  ASSERT_FALSE(error) << error->describe() << "\n" << text;
  ASSERT_EQ(map.entries().size(), 9u);
  // A name the map lacks gives "missing" instead of a null dereference, so a failure shows up as a
  // readable mismatch.
  auto at = [&](const String& name) {
    const Entry* e = map.find(name);
    return e ? areaName(e->area) + " " + std::to_string(e->address) + " " + typeName(*e) : std::string("missing");
  };
  EXPECT_EQ(at(plcVariableName(u"L1", u"_ocr_zustand", 2)), "hr 100 int16");
  EXPECT_EQ(at(plcSendFlagName(u"L1", 2)), "coil 100 bool");
  EXPECT_EQ(at(plcReadRequestName(u"L1", 2)), "coil 101 bool");
  // Texts follow the state register, four registers each: the sixth, 2.3, starts at 101 + 4 * 5 =
  // 121. Coils are counted separately from the same base.
  EXPECT_EQ(at(plcTextName(u"L1", 2, 1, 1)), "hr 101 string 4");
  EXPECT_EQ(at(plcTextName(u"L1", 2, 1, 3)), "hr 109 string 4");
  EXPECT_EQ(at(plcTextName(u"L1", 2, 2, 3)), "hr 121 string 4");
}

TEST(PlcMapTemplate, RefusesLayoutsNoMapCanHold) {
  struct Row {
    Layout layout;
    const char* message;
  };
  // One state register and six texts must fit: from 65000 with 123 registers a text, the last one
  // would be 65000 + 6 * 123 = 65738. A line break in the name would split an entry over two lines
  // of the map.
  const Row rows[] = {
      {{u"M1", 1, 65000, 123}, "pass the last address 65535"},
      {{u"M1", 1, 65535, 1}, "pass the last address 65535"},
      {{u"M1", 1, -1, 10}, "--base"},
      {{u"M1", 1, 0, 0}, "--text-registers"},
      {{u"M1", 1, 0, 124}, "--text-registers"},
      {{u"M\n1", 1, 0, 10}, "line break"},
  };
  for (const Row& r : rows) {
    std::string text = "untouched";
    auto reason = mapTemplate(r.layout, text);
    ASSERT_TRUE(reason) << r.message;
    EXPECT_NE(reason->find(r.message), std::string::npos) << *reason;
    EXPECT_EQ(text, "untouched");
  }
  std::string text;
  // The highest base that still fits: the state takes 64797 and the last text ends exactly at
  // 65535.
  EXPECT_FALSE(mapTemplate(Layout{u"M1", 1, 65535 - 6 * 123, 123}, text));
}

}  // namespace
}  // namespace kw::modbus
