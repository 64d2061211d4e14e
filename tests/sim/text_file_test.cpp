// The kit's text files and the built-in texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "common/temp_folder.h"
#include "sim/default_texts.h"
#include "sim/text_file.h"

namespace kw {
namespace {

// Nine input lines mix a byte order mark, LF and CRLF ends, blanks and tabs as separators, and a
// last line without an end. Six of them are entries.
TEST(TextFile, ReadsEntriesCommentsEscapesAndLineEnds) {
  TextDatabase db;
  auto error = parseTextDatabase(
      "\xEF\xBB\xBF# German first\r\n"
      "1 @Koppelwerk.Status.4 = Keine Verbindung zum Server\r\n"
      "\n"
      "   # indented comment\n"
      "\t2\t@Koppelwerk.Status.4=No connection # to the server  \n"
      "1 @Koppelwerk.Status.5 = \\sa\\tb\\nc\\\\\\s\n"
      "1 @Empty =\n"
      "1 @Koppelwerk.Status.4 = replaced\n"
      "12 @Ümlaut.1 = Grüße",
      db);
  // Stops here on a parse error, since the finds below are dereferenced and give null for a text
  // that was not loaded.
  ASSERT_FALSE(error) << error->message();
  EXPECT_EQ(*db.find(1, u"@Koppelwerk.Status.4"), u"replaced");
  // A # starts a comment only as the first non-blank character of a line; inside a text it stays.
  // Blanks at the end are cut.
  EXPECT_EQ(*db.find(2, u"@Koppelwerk.Status.4"), u"No connection # to the server");
  // Because outer blanks are cut, a text that begins or ends with one has to write it as \s.
  EXPECT_EQ(*db.find(1, u"@Koppelwerk.Status.5"), u" a\tb\nc\\ ");
  // An entry with nothing after the = exists with an empty text, unlike a missing one, which is
  // null.
  EXPECT_EQ(*db.find(1, u"@Empty"), u"");
  EXPECT_EQ(*db.find(12, u"@\u00DCmlaut.1"), u"Gr\u00FC\u00DFe");
  EXPECT_EQ(db.find(2, u"@Koppelwerk.Status.5"), nullptr);
  // Six entry lines give five texts, because the second line for language 1 and Status.4 replaced
  // the first.
  EXPECT_EQ(db.size(), 5u);
}

struct BadLine {
  const char* content;
  std::size_t line;
  const char* reason;  // a part of the reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadLine; without it a failing case is printed as raw bytes.
void PrintTo(const BadLine& c, std::ostream* os) { *os << '"' << c.content << "\" at line " << c.line; }

class MalformedTextFile : public ::testing::TestWithParam<BadLine> {};

// Loading is all or nothing: several cases put a valid @Good line before the bad one, and even
// that must not reach the database.
TEST_P(MalformedTextFile, IsRejectedWithItsLineAndNothingIsLoaded) {
  const BadLine& c = GetParam();
  TextDatabase db;
  db.set(1, u"@Kept", u"before");
  auto error = parseTextDatabase(c.content, db);
  ASSERT_TRUE(error) << c.content;
  EXPECT_EQ(error->line, c.line) << error->message();
  EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->message();
  // With start position 0, rfind can match only at the very beginning, so this is a starts-with
  // test.
  EXPECT_EQ(error->message().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
  EXPECT_EQ(db.size(), 1u);
  EXPECT_EQ(db.find(1, u"@Good"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTextFile,
    ::testing::Values(BadLine{"1 @Good = ok\n@Koppelwerk.Status.4 = x\n", 2, "no language number"},
                      BadLine{"1 @Good = ok\n# c\n\nx1 @A = y", 4, "no language number"},
                      BadLine{"1 @Good = ok\r\n1 @Koppelwerk.Status.4 Keine\r\n", 2, "no \"=\""},
                      BadLine{"1 @Good = ok\n1\n", 2, "no key"},
                      BadLine{"1 = text\n", 1, "no key"},
                      BadLine{"1@A = x\n", 1, "no blank"},
                      BadLine{"99999999999 @A = x\n", 1, "too large"},
                      BadLine{"1 @Good = ok\n1 @A = bad \\q escape\n", 2, "escape"},
                      BadLine{"1 @A = ends in \\", 1, "backslash"},
                      BadLine{"1 @Good = ok\n1 @A = Gr\xFC\xDF" "e\n", 2, "UTF-8"},
                      BadLine{"1 @A = \xED\xA0\x80\n", 1, "UTF-8"},
                      BadLine{"1 @A = \xC0\xAF\n", 1, "UTF-8"}));

TEST(TextFile, LoadsAFileAndReportsOneItCannotRead) {
  testing::TempFolder folder;
  const std::filesystem::path dir = folder.path();
  auto path = (dir / "texts.txt").string();
  {
    // The inner scope closes the stream, so the text is on disk before it is loaded; binary mode
    // keeps the line ends as written.
    std::ofstream out(path, std::ios::binary);
    out << "2 @OCR.0 = Reader\n1 @OCR.0 = Leser\n";
  }
  TextDatabase db;
  auto error = loadTextDatabaseFile(path, db);
  ASSERT_FALSE(error) << error->message();
  EXPECT_EQ(*db.find(2, u"@OCR.0"), u"Reader");

  auto missing = loadTextDatabaseFile((dir / "none.txt").string(), db);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->line, 0u);
  // The caller names the file; the reason is one clean line of its own.
  EXPECT_EQ(missing->message(), "cannot be read (no such file)");
}

TEST(DefaultTexts, GermanAndEnglishForEveryKeyTheControlShows) {
  const TextDatabase db = defaultTextDatabase();
  const char16_t* keys[] = {
      u"@OCR.0",
      u"@Koppelwerk.System.1",  u"@Koppelwerk.System.2",  u"@Koppelwerk.System.11", u"@Koppelwerk.System.12",
      u"@Koppelwerk.System.13", u"@Koppelwerk.System.14", u"@Koppelwerk.Status.4",  u"@Koppelwerk.Status.5",
      u"@Koppelwerk.Status.20", u"@Koppelwerk.Status.50", u"@Koppelwerk.Status.52", u"@Koppelwerk.Status.53",
      u"@Koppelwerk.Status.54",
  };
  for (const char16_t* key : keys) {
    for (std::int32_t language : {1, 2}) {
      const String* text = db.find(language, key);
      // Ends the test at the first gap, as the pointer is dereferenced next and again in the
      // comparison of the two languages.
      ASSERT_NE(text, nullptr) << utf8(key) << " in language " << language;
      EXPECT_FALSE(text->empty()) << utf8(key) << " in language " << language;
    }
    EXPECT_NE(*db.find(1, key), *db.find(2, key)) << utf8(key) << " is not translated";
  }
  EXPECT_EQ(db.languages(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(*db.find(1, u"@OCR.0"), u"OCR-Station");
  // The umlauts arrive as such: the source was read as UTF-8.
  EXPECT_EQ(*db.find(1, u"@Koppelwerk.Status.5"), u"Daten\u00FCbertragung fehlgeschlagen");
}

}  // namespace
}  // namespace kw
