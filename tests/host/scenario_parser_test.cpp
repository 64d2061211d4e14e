/*
 * Checks how scenario text becomes commands. parseScenario returns either a list of commands, each
 * with its line number, source text and a typed action held in a variant, or an error with a line
 * and a reason. The tests go from the lexical rules through error messages and values to the
 * commands with optional parts. Most reach into the action with std::get, which throws when the
 * parser chose another command type.
 */
#include "host/scenario_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace kw::scenario {
namespace {

ParseResult parse(std::string_view text) { return parseScenario(text); }

// Parses of a single command go through here. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value. After a failed parse the list may be empty, so a default Command
// is returned instead of calling front on nothing.
Command only(const ParseResult& r) {
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->reason : "");
  EXPECT_EQ(r.commands.size(), 1u);
  return r.commands.empty() ? Command{} : r.commands.front();
}

TEST(ScenarioLexical, BlankLinesAndCommentsAreIgnoredAndLinesAreCounted) {
  auto r = parse("# setup\n\n   \ncreate   # the control\r\n\ttick\t3\n# end");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[0].line, 4);
  EXPECT_EQ(r.commands[0].text, "create");
  EXPECT_TRUE(std::holds_alternative<cmd::Create>(r.commands[0].action));
  EXPECT_EQ(r.commands[1].line, 5);
  EXPECT_EQ(std::get<cmd::Tick>(r.commands[1].action).count, 3);
}

TEST(ScenarioLexical, HashInsideAStringIsText) {
  // The escaped quotes do not end the string, so both of its hashes are text and the third starts
  // the comment. The command's text keeps the escapes as written, while the parsed string has them
  // resolved.
  Command c = only(parse("text 1 @OCR.0 \"Nr. #1 \\\"a\\\" # b\" # comment"));
  const auto& t = std::get<cmd::Text>(c.action);
  EXPECT_EQ(t.text, u"Nr. #1 \"a\" # b");
  EXPECT_EQ(t.key, u"@OCR.0");
  EXPECT_EQ(c.text, "text 1 @OCR.0 \"Nr. #1 \\\"a\\\" # b\"");
}

TEST(ScenarioLexical, EscapesGiveTheirCharacters) {
  // In a raw literal the backslashes reach the parser as they stand here.
  Command c = only(parse(R"(plc set "a\\b" "1\r\n2\t\"3\"")"));
  const auto& s = std::get<cmd::PlcSet>(c.action);
  EXPECT_EQ(s.name, u"a\\b");
  EXPECT_EQ(s.value, Variant::str(u"1\r\n2\t\"3\""));
}

TEST(ScenarioLexical, Utf8TextBecomesUtf16) {
  // The literal is split before the "e", which would otherwise be taken as a further hex digit of
  // \x9F. The two bytes C3 9F become U+00DF, the three bytes E2 82 AC become U+20AC.
  Command c = only(parse("text 1 @OCR.0 \"Stra\xC3\x9F" "e \xE2\x82\xAC\""));
  EXPECT_EQ(std::get<cmd::Text>(c.action).text, u"Stra\u00DFe \u20AC");
}

// The reason is compared as a part of the message, so the wording around it may change.
struct BadLine {
  const char* text;
  int line;
  const char* reasonPart;
};

class ScenarioErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScenarioErrors, NameTheLineAndTheReasonAndKeepNoCommand) {
  auto r = parse(GetParam().text);
  ASSERT_FALSE(r.ok()) << GetParam().text;
  EXPECT_EQ(r.error->line, GetParam().line) << r.error->reason;
  EXPECT_NE(r.error->reason.find(GetParam().reasonPart), std::string::npos) << r.error->reason;
  // Commands before the bad line are dropped too: in "create\nfrobnicate\n" the create was fine,
  // yet the list is empty. A caller cannot run half a scenario by mistake.
  EXPECT_TRUE(r.commands.empty());
}

// Covers quoting, number ranges, dates, command words and UTF-8. A bare 40000 exceeds the 16-bit
// limit of 32767, and a tick count of 1000001 is just over what is taken. 2023 is no leap year, so
// 29.02.2023 is no date. In the last two rows, 28 cannot follow C3, and ED A0 80 would encode half
// of a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioErrors,
    ::testing::Values(
        BadLine{"create\nfrobnicate\n", 2, "unknown command 'frobnicate'"},
        BadLine{"create\n\n# c\nplc set \"x\" \"open", 4, "unterminated string"},
        BadLine{"plc set \"x\" \"a\\qb\"", 1, "unknown escape \\q"},
        BadLine{"plc set \"x\" \"a\\", 1, "unterminated string"},
        BadLine{"plc set \"x\"\"y\"", 1, "followed by a blank"},
        BadLine{"plc set x\"y\" 1", 1, "quote inside the word"},
        BadLine{"plc set Ch-1.x 1", 1, "variable name in double quotes"},
        BadLine{"plc set \"x\"", 1, "missing a value"},
        BadLine{"plc put \"x\" 1", 1, "expected 'set'"},
        BadLine{"plc set \"x\" 40000", 1, "does not fit 16 bits"},
        BadLine{"plc set \"x\" i2:32768", 1, "out of range"},
        BadLine{"plc set \"x\" i4:2147483648", 1, "out of range"},
        BadLine{"plc set \"x\" i2:1.5", 1, "not a whole number"},
        BadLine{"plc set \"x\" r8:abc", 1, "not a number"},
        BadLine{"plc set \"x\" r8:1e999", 1, "not a number"},
        BadLine{"plc set \"x\" r8:nan", 1, "not a number"},
        BadLine{"plc set \"x\" 1.5", 1, "not a value"},
        BadLine{"plc set \"x\" TRUE", 1, "not a value"},
        BadLine{"plc set \"x\" 1 2", 1, "unexpected '2'"},
        BadLine{"create now", 1, "unexpected 'now'"},
        BadLine{"tick x", 1, "a number of ticks"},
        BadLine{"tick -1", 1, "out of range"},
        BadLine{"tick 1000001", 1, "out of range"},
        BadLine{"init 1 1 M1", 1, "machine name in double quotes"},
        BadLine{"init 40000 1 \"M1\"", 1, "out of range"},
        BadLine{"clock \"8:00\"", 1, "hh:mm:ss"},
        BadLine{"clock \"24:00:00\"", 1, "no time of day"},
        BadLine{"clock \"30.02.2024\" \"08:00:00\"", 1, "no date"},
        BadLine{"clock \"29.02.2023\" \"08:00:00\"", 1, "no date"},
        BadLine{"fail Frob", 1, "unknown operation 'Frob'"},
        BadLine{"fail ReadValue 0", 1, "out of range"},
        BadLine{"click Start", 1, "unknown button 'Start'"},
        BadLine{"on-messages", 1, "needs a command"},
        BadLine{"on-messages tick x", 1, "a number of ticks"},
        BadLine{"expect", 1, "missing what to expect"},
        BadLine{"expect weather 1", 1, "unknown expectation"},
        BadLine{"expect field Zustandd 1", 1, "unknown field 'Zustandd'"},
        BadLine{"expect field Zustand array 1", 1, "an array is no value"},
        BadLine{"expect surface KommText.Caption \"\"", 1, "unknown surface property"},
        BadLine{"expect log-line 0 \"T\" \"\"", 1, "counted from 1"},
        BadLine{"expect log-line 1 T \"\"", 1, "kind letter in double quotes"},
        BadLine{"expect log-count K x", 1, "a line count"},
        BadLine{"expect calls ReadValue", 1, "missing a call count"},
        BadLine{"expect report-last x \"t\"", 1, "an error number"},
        BadLine{"expect ini LogfileLevel 0", 1, "value in double quotes"},
        BadLine{"create\ntick\nexpect host-alive now", 3, "unexpected 'now'"},
        BadLine{"text 1 k \"\xC3\x28\"", 1, "not valid UTF-8"},
        BadLine{"text 1 k \"\xED\xA0\x80\"", 1, "not valid UTF-8"}));

// A bare whole number becomes an i2, with or without a sign; the wider types need their prefix.
// The word empty gives a default Variant, which is not the same as an empty string.
TEST(ScenarioValues, TypedValuesBecomeVariantsOfTheirType) {
  struct Row {
    const char* written;
    Variant value;
  };
  const Row rows[] = {
      {"true", Variant::boolean(true)},     {"false", Variant::boolean(false)},
      {"i2:-32768", Variant::i2(-32768)},   {"i4:2147483647", Variant::i4(2147483647)},
      {"r8:-1.5e2", Variant::r8(-150.0)},   {"r8:3", Variant::r8(3.0)},
      {"\"\"", Variant::str(u"")},          {"empty", Variant()},
      {"5", Variant::i2(5)},                {"-7", Variant::i2(-7)},
      {"+7", Variant::i2(7)},
  };
  for (const auto& row : rows) {
    Command c = only(parse(std::string("server set \"v\" ") + row.written));
    EXPECT_EQ(std::get<cmd::ServerSet>(c.action).value, row.value) << row.written;
  }
}

// An array has no closing mark, so the inner one takes whatever is left of the line. Here the
// outer array ends with the inner one as its fourth element, at index 3, and the inner holds just
// true. The comment is not taken as a value.
TEST(ScenarioValues, ArrayTakesEveryValueToTheEndOfTheLine) {
  Command c = only(parse("server set \"M1_OCR_1\\\\OcrCodeTemplate\" array \"a\\r\\nb\" \"\" 3 array true # tail"));
  const auto& s = std::get<cmd::ServerSet>(c.action);
  EXPECT_EQ(s.name, u"M1_OCR_1\\OcrCodeTemplate");
  Variant expected = Variant::array({Variant::str(u"a\r\nb"), Variant::str(u""), Variant::i2(3),
                                     Variant::array({Variant::boolean(true)})});
  EXPECT_EQ(s.value, expected);
  EXPECT_EQ(s.value.upperBound(), 3);
}

TEST(ScenarioValues, WrittenBackAValueReadsTheSame) {
  // Chosen for what is easily lost in writing: escapes and a hash, a character that needs two
  // UTF-16 units, a fraction with no exact binary form, the smallest i4, and nested and empty
  // arrays.
  const char* values[] = {R"("a\\b \"q\" \r\n\t #")", "\"\xF0\x9F\x98\x80 \xC3\xA4\"", "r8:-0.1", "r8:1e300",
                          "i4:-2147483648", R"(array 1 "x" array empty true)", "array"};
  for (const char* v : values) {
    Command c = only(parse(std::string("plc set \"n\" ") + v));
    const Variant& value = std::get<cmd::PlcSet>(c.action).value;
    Command again = only(parse("plc set \"n\" " + formatValue(value)));
    // Compares the values, not the spellings, so formatValue is free to write a value in another
    // form.
    EXPECT_EQ(std::get<cmd::PlcSet>(again.action).value, value) << v << " -> " << formatValue(value);
  }
}

TEST(ScenarioValues, AnEmptyArrayHasUpperBoundMinusOne) {
  Command c = only(parse("plc set \"v\" array"));
  const auto& v = std::get<cmd::PlcSet>(c.action).value;
  ASSERT_TRUE(v.isArray());
  // The upper bound is the last index, so a loop from 0 up to it runs no times for an empty array.
  EXPECT_EQ(v.upperBound(), -1);
}

TEST(ScenarioValues, FieldsAndSurfaceTakeWideBareNumbers) {
  // These numbers do not fit 16 bits, and plc set would refuse them bare. An expectation keeps the
  // number with a mark that it was written without a type.
  auto r = parse("expect surface CommandLogFile.BackColor 12632256\nexpect field Hoehe 100000\nexpect field Zustand 3");
  ASSERT_TRUE(r.ok()) << r.error->reason;
  const auto& colour = std::get<cmd::ExpectSurface>(r.commands[0].action);
  EXPECT_EQ(colour.property, SurfaceProperty::CommandLogFileBackColor);
  EXPECT_TRUE(colour.value.bare);
  EXPECT_EQ(colour.value.number, 12632256);
  EXPECT_EQ(std::get<cmd::ExpectField>(r.commands[1].action).value.number, 100000);
  EXPECT_EQ(std::get<cmd::ExpectField>(r.commands[2].action).field, Field::Zustand);
}

TEST(ScenarioValues, NestingIsBounded) {
  std::string deep = "plc set \"v\"";
  // An array within an array and a command within on-messages both nest without a closing mark, so
  // one long line can go as deep as it likes. At 100 levels both must end in an ordinary parse
  // error.
  for (int i = 0; i < 100; ++i) deep += " array";
  auto r = parse(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error->reason.find("nested too deeply"), std::string::npos);

  std::string messages;
  for (int i = 0; i < 100; ++i) messages += "on-messages ";
  r = parse(messages + "tick");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error->reason.find("nested too deeply"), std::string::npos);
}

TEST(ScenarioCommands, OptionalPartsAreTaken) {
  // One command stands on each line, so the command at index i comes from line i + 1.
  auto r = parse(
      "tick\n"
      "fail ReadValue \"Ch-1.M1_T_OCR<.mM1_ocr_send1>\" 1\n"
      "fail create-server\n"
      "heal WriteValue \"x\"\n"
      "clock \"12:30:05\"\n"
      "clock \"29.02.2024\" \"23:59:59\"\n"
      "expect log-count 7\n"
      "expect log-count \"E\" 2\n"
      "expect log-count K 0\n"
      "expect calls WriteValue \"x\" 2\n"
      "on-messages click Reset\n"
      "on-messages on-messages expect field Schritt 10\n"
      "resize r8:1500.5\n"
      "expect report-last 91 \"OCR.Timer_Timer\"\n");
  ASSERT_TRUE(r.ok()) << r.error->line << ": " << r.error->reason;
  // The checks below index up to 13, so the test must stop here if the count is wrong.
  ASSERT_EQ(r.commands.size(), 14u);
  // A tick without a number counts as one.
  EXPECT_EQ(std::get<cmd::Tick>(r.commands[0].action).count, 1);
  const auto& f = std::get<cmd::Fail>(r.commands[1].action);
  EXPECT_EQ(f.op, Op::ReadValue);
  EXPECT_EQ(f.variable, String(u"Ch-1.M1_T_OCR<.mM1_ocr_send1>"));
  EXPECT_EQ(f.count, 1);
  const auto& always = std::get<cmd::Fail>(r.commands[2].action);
  EXPECT_EQ(always.op, Op::CreateServer);
  // A fail without a count leaves the count unset instead of giving it a default number.
  EXPECT_FALSE(always.count.has_value());
  EXPECT_EQ(std::get<cmd::Heal>(r.commands[3].action).variable, String(u"x"));
  const auto& time = std::get<cmd::Clock>(r.commands[4].action);
  EXPECT_FALSE(time.hasDate);
  // Packs three fields into one comparison: 12:30:05 is 45005 seconds.
  EXPECT_EQ(time.hour * 3600 + time.minute * 60 + time.second, 12 * 3600 + 30 * 60 + 5);
  const auto& both = std::get<cmd::Clock>(r.commands[5].action);
  EXPECT_TRUE(both.hasDate);
  // Day 29 and month 2 give 290000 + 200.
  EXPECT_EQ(both.day * 10000 + both.month * 100, 290200);
  EXPECT_EQ(both.year, 2024);
  EXPECT_FALSE(std::get<cmd::ExpectLogCount>(r.commands[6].action).kind.has_value());
  EXPECT_EQ(std::get<cmd::ExpectLogCount>(r.commands[7].action).kind, String(u"E"));
  // The kind may be written with or without quotes here, whereas log-line insists on them.
  EXPECT_EQ(std::get<cmd::ExpectLogCount>(r.commands[8].action).kind, String(u"K"));
  EXPECT_EQ(std::get<cmd::ExpectCalls>(r.commands[9].action).count, 2);
  const auto& inner = std::get<cmd::OnMessages>(r.commands[10].action).command;
  EXPECT_EQ(std::get<cmd::Click>(inner->action).target, ClickTarget::Reset);
  // The nested command carries the line of the on-messages around it, so a failure inside can be
  // traced to the file.
  EXPECT_EQ(inner->line, 11);
  const auto& twice = std::get<cmd::OnMessages>(r.commands[11].action).command;
  const auto& deepest = std::get<cmd::OnMessages>(twice->action).command;
  EXPECT_EQ(std::get<cmd::ExpectField>(deepest->action).field, Field::Schritt);
  EXPECT_EQ(deepest->line, 12);
  EXPECT_DOUBLE_EQ(std::get<cmd::Resize>(r.commands[12].action).height, 1500.5);
  EXPECT_EQ(std::get<cmd::ExpectReportLast>(r.commands[13].action).number, 91.0);
}

// Walks the enums by number, which relies on their values running on from 0 and on the enumerator
// named in each loop being the last. One added after it is not covered until the loop's end is
// moved.
TEST(ScenarioCommands, EveryNamedOperationFieldAndPropertyIsKnown) {
  for (int i = 0; i <= static_cast<int>(Op::ErrMessage); ++i) {
    std::string name(opName(static_cast<Op>(i)));
    // The operation name must be known both to fail and to expect calls.
    auto r = parse("fail " + name + "\nexpect calls " + name + " 0");
    EXPECT_TRUE(r.ok()) << name;
  }
  for (int i = 0; i <= static_cast<int>(Field::Hoehe); ++i) {
    std::string name(fieldName(static_cast<Field>(i)));
    EXPECT_TRUE(parse("expect field " + name + " 0").ok()) << name;
  }
  for (int i = 0; i <= static_cast<int>(SurfaceProperty::TimerEnabled); ++i) {
    std::string name(surfacePropertyName(static_cast<SurfaceProperty>(i)));
    EXPECT_TRUE(parse("expect surface " + name + " true").ok()) << name;
  }
}

}  // namespace
}  // namespace kw::scenario
