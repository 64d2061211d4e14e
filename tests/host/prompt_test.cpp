/*
 * Checks the path from keystrokes to a scenario command in the live view's prompt. LineEditor
 * collects decoded keys into a line, and parseEdit turns such a line into the command text and its
 * parsed form, putting in the variable names from EditNames. A refused line yields no result and a
 * reason in the error string.
 */
#include "host/prompt.h"

#include <gtest/gtest.h>

#include <variant>

namespace kw::live {
namespace {

// Gives short, distinct names so that an expected command shows which one was picked. The texts
// run by block, then line: index 4 is 4 / 3 + 1 = 2 and 4 % 3 + 1 = 2, so "T22". The backslash in
// the template name must come out escaped in the command.
EditNames names() {
  EditNames n;
  for (int i = 0; i < 6; ++i)
    n.texts[static_cast<std::size_t>(i)] = u"T" + decimal(static_cast<std::int64_t>(i / 3 + 1)) +
                                           decimal(static_cast<std::int64_t>(i % 3 + 1));
  n.sendFlag = u"SEND";
  n.readRequest = u"READ";
  n.templateName = u"M1_OCR_1\\Tpl";
  return n;
}

struct Good {
  const char* typed;
  const char* command;
};

class Edits : public ::testing::TestWithParam<Good> {};

TEST_P(Edits, BecomeTheScenarioCommandTheyStandFor) {
  std::string error;
  auto e = parseEdit(GetParam().typed, names(), error);
  // Stops here on a refusal, since the next line dereferences the result.
  ASSERT_TRUE(e) << error;
  EXPECT_EQ(e->command, GetParam().command);
}

// Short forms get their variable name, and "text 1.2" picks "T12". Fail, heal and station pass
// unchanged. The word array is kept where typed: one string after it is still an array of one, not
// a plain string.
INSTANTIATE_TEST_SUITE_P(
    Forms, Edits,
    ::testing::Values(Good{"text 1.2 \"Charge 0815\"", "plc set \"T12\" \"Charge 0815\""},
                      Good{"  text 2.3   \"\"  ", "plc set \"T23\" \"\""},
                      Good{"template array \"a\\r\\nb\\r\\nc\" \"x\"", "server set \"M1_OCR_1\\\\Tpl\" array \"a\\r\\nb\\r\\nc\" \"x\""},
                      Good{"template array \"one\"", "server set \"M1_OCR_1\\\\Tpl\" array \"one\""},
                      Good{"template \"no array\"", "server set \"M1_OCR_1\\\\Tpl\" \"no array\""},
                      Good{"template array \"1\\r\\n2\\r\\n3\\r\\n4\" \"x\"",
                           "server set \"M1_OCR_1\\\\Tpl\" array \"1\\r\\n2\\r\\n3\\r\\n4\" \"x\""},
                      Good{"send i2:1", "plc set \"SEND\" i2:1"},
                      Good{"read true", "plc set \"READ\" true"},
                      Good{"fail ReadValue 2", "fail ReadValue 2"},
                      Good{"heal create-server", "heal create-server"},
                      Good{"station status 7", "station status 7"}));

TEST(Edits, TheParsedValueKeepsItsType) {
  std::string error;
  auto e = parseEdit("send i2:1", names(), error);
  ASSERT_TRUE(e);
  // std::get throws if the edit was parsed into another kind of command.
  const auto& set = std::get<scenario::cmd::PlcSet>(e->parsed.action);
  EXPECT_EQ(set.name, u"SEND");
  EXPECT_EQ(set.value, Variant::i2(1));
}

struct Bad {
  const char* typed;
  const char* reason;  // a part of the message
};

class BadEdits : public ::testing::TestWithParam<Bad> {};

TEST_P(BadEdits, AreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(parseEdit(GetParam().typed, names(), error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The last two lines are commands that a scenario file knows but the prompt refuses.
INSTANTIATE_TEST_SUITE_P(
    Forms, BadEdits,
    ::testing::Values(Bad{"", "nothing typed"}, Bad{"text 3.1 \"x\"", "block 1 or 2 and line 1 to 3"},
                      Bad{"text 1.4 \"x\"", "block 1 or 2"}, Bad{"text 1.1", "a value is missing"},
                      Bad{"text 1.1 hallo", "(a text is written in quotes: \"hallo\")"},
                      Bad{"send i2:99999", "i2"}, Bad{"fail Frobnicate", "Frobnicate"},
                      Bad{"tick 5", "'tick' is not an edit of the live view"},
                      Bad{"expect plc \"A\" 1", "not an edit"}));

TEST(LineEditor, EditsWithArrowsHomeEndBackspaceAndDelete) {
  LineEditor e;
  // The editor lives on between calls while the decoder is new each time. The flush matters for a
  // lone escape, which could otherwise be the start of a longer key sequence.
  auto type = [&](const std::string& s) {
    keys::Decoder d;
    LineEditor::Outcome last = LineEditor::Outcome::Editing;
    for (const auto& k : d.feed(s)) last = e.key(k);
    for (const auto& k : d.flush()) last = e.key(k);
    return last;
  };
  // The literal is split because "\xbcd" would be read as one hex escape.
  type("s\xc3\xbc" "d");                 // "süd"
  type("\x1b[D\x7f");                   // left, backspace: the ü goes whole
  EXPECT_EQ(e.text(), "sd");
  EXPECT_EQ(e.cursorColumn(), 1u);
  type("\x1b[H\x1b[3~X\x1b[4~Y");      // home, delete, X, end, Y
  EXPECT_EQ(e.text(), "XdY");
  // At the end of the text the cursor is drawn as an inverted blank; within the text it inverts
  // the character it stands on.
  EXPECT_EQ(shownWithCursor(e), "XdY\x1b[7m \x1b[0m");
  type("\x1b[1~\x1b[C");  // the other Home, right
  EXPECT_EQ(shownWithCursor(e), "X\x1b[7md\x1b[0mY");
  EXPECT_EQ(type("\r"), LineEditor::Outcome::Submitted);
  EXPECT_EQ(type("\x1b"), LineEditor::Outcome::Cancelled);
  EXPECT_EQ(type("\x1b[15~"), LineEditor::Outcome::Editing);  // an unbound key changes nothing
  // Neither submitting nor cancelling has cleared the text.
  EXPECT_EQ(e.text(), "XdY");
}

}  // namespace
}  // namespace kw::live
