// Our private-profile reader against the platform's own: every query of the
// table goes to the Windows probe, run once under Wine in a fresh prefix,
// and to PortablePrivateProfile; the answers must be the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/virtual_host.h"
#include "tests/support/ini_fixture.h"

namespace kw {
namespace {

using testing::utf16le;

// The bytes go to disk unchanged, so line ends, byte order marks and code-page characters are part
// of the test.
struct IniFile {
  const char* name;
  std::string bytes;
};

// Built once and shared. Some entries work only through their position: [general] repeats
// [General] further down, "dup" follows "Dup", and lines.ini ends without a line break. Moving or
// tidying them changes what the queries test.
const std::vector<IniFile>& iniFiles() {
  static const std::vector<IniFile> files = {
      {"general.ini",
       "; station settings\r\n"
       "[General]\r\n"
       "LogfileSize=50\r\n"
       "  Spaced Key  =  value with  blanks  \r\n"
       "Quoted=\"  in quotes  \"\r\n"
       "QuotedNumber=\"12\"\r\n"
       "QuotedBlank=\" 5\"\r\n"
       "Single='single'\r\n"
       "Unmatched=\"open\r\n"
       "Mixed=\"mixed'\r\n"
       "Inner=\"a\"b\"\r\n"
       "QuoteThenText=\"x\" y\r\n"
       "LoneQuote=\"\r\n"
       "Empty=\r\n"
       "Blanks=   \r\n"
       "EmptyQuotes=\"\"\r\n"
       "SpaceInQuotes=\" \"\r\n"
       "Text=12abc\r\n"
       "Word=abc\r\n"
       "Max=65535\r\n"
       "Minus=-1\r\n"
       "Hex=0x10\r\n"
       "HexUpper=0xFF\r\n"
       "HexBigX=0X1f\r\n"
       "HexMinus=-0x10\r\n"
       "HexPlus=+0x10\r\n"
       "HexWrap=0x100000000\r\n"
       "HexOnly=0x\r\n"
       "HexBad=0xG\r\n"
       "DoubleZeroX=00x10\r\n"
       "Octal=010\r\n"
       "Plus=+5\r\n"
       "Gap=- 5\r\n"
       "Signs=--3\r\n"
       "InnerBlank=5 6\r\n"
       "Wrap=4294967296\r\n"
       "Big=99999999999\r\n"
       "MinWrap=-2147483649\r\n"
       "Exponent=1e3\r\n"
       "Tabbed\t=\t7\t\r\n"
       "Vertical=\v8\v\r\n"
       "FormFeed=\f9\f\r\n"
       "NoBreakSpace=\xA0x\xA0\r\n"
       "Equals=a=b\r\n"
       "lineWithoutEquals\r\n"
       ";Commented=5\r\n"
       "#Hash=4\r\n"
       "Dup=first\r\n"
       "dup=second\r\n"
       "=emptykey\r\n"
       "Key With Blank=kb\r\n"
       "Latin=\xC4rger\r\n"
       "[Other]\r\n"
       "LogfileSize=60\r\n"
       "[general]\r\n"
       "Late=1\r\n"},
      {"sections.ini",
       "top=before\r\n"
       "[ Spaced ]\r\n"
       "A=1\r\n"
       "[Trailing] note\r\n"
       "B=2\r\n"
       "[Unclosed\r\n"
       "C=3\r\n"
       "  [Indented]\r\n"
       "D=4\r\n"
       "[Header]x=9\r\n"
       "E=5\r\n"
       "[Bracket]]\r\n"
       "F=6\r\n"
       "\t[Tabbed]\t\r\n"
       "G=7\r\n"
       "[\xC4rger]\r\n"
       "\xC4k=8\r\n"
       "[Spaced]\r\n"
       "H=9\r\n"
       "[]\r\n"
       "I=10\r\n"},
      {"lines.ini", "[A]\nlf=1\rcr=2\r\ncrlf=3\r\n\r\n[B]\r\nlast=4"},
      {"utf8.ini", "\xEF\xBB\xBF[U]\r\nK=\xC3\x84v\r\n"},
      {"utf16.ini", utf16le(u"\uFEFF[U]\r\nK=\u00C4v\r\n")},
      {"long.ini", "[A]\r\nlong=" + std::string(300, 'x') + "\r\n"},
  };
  return files;
}

// One call to a reader. The defaults are chosen to stand out in an answer: -7 comes back as the
// unsigned 4294967289, and "DEF" as the hex bytes 444546.
struct Query {
  char kind;  // 'I' integer reader, 'S' string reader
  std::string file;
  std::string section;  // code-page bytes
  std::string key;
  std::int32_t intDefault = -7;
  std::string stringDefault = "DEF";
  std::uint32_t size = 255;
  // Where we follow the documented rule and Wine does not: both answers.
  const char* divergence = nullptr;
  std::string wineAnswer = {};
  std::string ourAnswer = {};
};

void PrintTo(const Query& q, std::ostream* os) {
  *os << q.kind << " " << q.file << " [" << q.section << "] '" << q.key << "'";
  if (q.kind == 'S') *os << " default '" << q.stringDefault << "' size " << q.size;
}

std::vector<Query> queries() {
  std::vector<Query> out;
  // Asks for the same key through both readers, because a value such as "12abc" is text to one and
  // has to be parsed by the other.
  auto both = [&](const std::string& file, const std::string& section, const std::string& key) {
    out.push_back({'I', file, section, key});
    out.push_back({'S', file, section, key});
  };
  for (const char* key :
       {"LogfileSize", "logfilesize", " LogfileSize ", "Spaced Key", "spaced key", "Quoted", "QuotedNumber",
        "QuotedBlank", "Single", "Unmatched", "Mixed", "Inner", "QuoteThenText", "LoneQuote", "Empty", "Blanks",
        "EmptyQuotes", "SpaceInQuotes", "Text", "Word", "Max", "Minus", "Hex", "HexUpper", "HexBigX", "HexMinus",
        "HexPlus", "HexWrap", "HexOnly", "HexBad", "DoubleZeroX", "Octal", "Plus", "Gap", "Signs", "InnerBlank",
        "Wrap", "Big", "MinWrap", "Exponent", "Tabbed", "Vertical", "FormFeed", "NoBreakSpace", "Equals",
        "lineWithoutEquals", "Commented", "#Hash", "Dup", "", "key with blank", "LATIN", "Late", "Nothing"})
    both("general.ini", "General", key);
  both("general.ini", "GENERAL", "LogfileSize");
  both("general.ini", " General ", "LogfileSize");
  both("general.ini", "Other", "LogfileSize");
  both("general.ini", "Nowhere", "LogfileSize");
  both("missing.ini", "General", "LogfileSize");
  // The file is absent here and the key in the next query, so both must return the default they
  // pass.
  out.push_back({'I', "missing.ini", "General", "LogfileSize", -1});
  out.push_back({'I', "general.ini", "General", "Nothing", 0});

  // Defaults and the buffer.
  auto def = [&](const std::string& d, std::uint32_t size) {
    // [General] has no such key, so the answer shows what the reader does to the default itself:
    // trimming, quotes and cutting to the buffer.
    Query q{'S', "general.ini", "General", "Nothing"};
    q.stringDefault = d;
    q.size = size;
    out.push_back(q);
  };
  def("  dflt  ", 255);
  def("", 255);
  def("a b", 3);
  // The platform's size includes the terminating null, so 4 leaves room for three characters, and
  // the size of 1 further down for none.
  def("abcdef", 4);
  def("\"x\"", 255);
  def("'x '  ", 255);
  def("a\t", 255);
  def(" a ", 255);
  def("abc", 1);
  // The same cutting for a value that exists: "50" has room for one character, then for none.
  Query cut{'S', "general.ini", "General", "LogfileSize"};
  cut.size = 2;
  out.push_back(cut);
  cut.size = 1;
  out.push_back(cut);
  // A quoted value in a small buffer shows whether the quotes are removed before or after the cut.
  Query quotedCut{'S', "general.ini", "General", "Quoted"};
  quotedCut.size = 5;
  out.push_back(quotedCut);
  // With the default size of 255 the 300 characters can't all fit.
  Query longValue{'S', "long.ini", "A", "long"};
  out.push_back(longValue);

  // Asking for C under both "Unclosed" and "Trailing" shows whether a header without its bracket
  // starts a section or leaves its entries in the one before. The pairs with C4 and E4 differ just
  // in the case of an umlaut, which tests case folding beyond ASCII.
  for (auto [section, key] : std::vector<std::pair<const char*, const char*>>{
           {"", "top"}, {"Spaced", "A"}, {" Spaced ", "A"}, {"Spaced", "H"}, {"Trailing", "B"},
           {"Trailing] note", "B"}, {"Unclosed", "C"}, {"Trailing", "C"}, {"Indented", "D"}, {"Header", "E"},
           {"Header", "x"}, {"Bracket]", "F"}, {"Bracket", "F"}, {"Tabbed", "G"}, {"\xC4rger", "\xC4k"},
           {"\xE4rger", "\xE4k"}, {"\xC4rger", "\xE4k"}, {"", "I"}, {"Spaced", "I"}})
    out.push_back({'S', "sections.ini", section, key, -7, "-"});
  // One key for each kind of line end: a bare LF, a bare CR, CR LF, and the end of the file.
  for (auto [section, key] :
       std::vector<std::pair<const char*, const char*>>{{"A", "lf"}, {"A", "cr"}, {"A", "crlf"}, {"B", "last"}})
    both("lines.ini", section, key);
  both("utf8.ini", "U", "K");
  both("utf16.ini", "U", "K");

  // Wine keeps one blank of a default made of blanks only; the platform's
  // documentation, and the readers' "not found" result, want them all gone.
  Query blankDefault{'S', "general.ini", "General", "Nothing"};
  blankDefault.stringDefault = std::string(255, ' ');
  blankDefault.divergence = "a default of blanks only";
  // One byte, hex 20, is the single blank; in our answer "-" stands for no bytes.
  blankDefault.wineAnswer = "S 1 20";
  blankDefault.ourAnswer = "S 0 -";
  out.push_back(blankDefault);
  // Two blanks must give the same pair of answers as 255, so only the default changes.
  blankDefault.stringDefault = "  ";
  out.push_back(blankDefault);
  // Wine reads a comment line as an entry whose key begins with ";"; we skip
  // comment lines. No query for a key that does not begin so can tell.
  Query comment{'I', "general.ini", "General", ";Commented"};
  comment.divergence = "a key that begins with a semicolon";
  comment.wineAnswer = "I 5";
  // The default -7 as an unsigned number: 4294967296 - 7.
  comment.ourAnswer = "I 4294967289";
  out.push_back(comment);
  comment.kind = 'S';
  // Hex 35 is the digit "5", the value after the semicolon key; ours is the default "DEF".
  comment.wineAnswer = "S 1 35";
  comment.ourAnswer = "S 3 444546";
  out.push_back(comment);
  return out;
}

// Two lower-case digits for each byte, so C4 becomes "c4". Empty input gives "-", because an empty
// field would vanish between the blanks of a query line. The loop variable is unsigned: a negative
// char would index outside the digits.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  if (bytes.empty()) return "-";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Wine maps drive Z: to the root of the file system by default, so /tmp/a becomes Z:\tmp\a.
std::string windowsPath(const std::string& posix) {
  std::string out = "Z:" + posix;
  for (auto& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string readAll(const std::string& path) {
  // A file that can't be opened reads as empty, so missing answers show up in the count check of
  // WineRun.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder with the table's files, and Wine's answers to every query.
struct WineRun {
  // The answer at index i belongs to queries()[i].
  std::string folder;
  std::vector<std::string> wineAnswers;
  // Empty after a good run. The constructor records a problem here instead of throwing, and each
  // test reports it.
  std::string failure;

  WineRun() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_profile_wine_XXXXXX").string();
    // mkdtemp writes the real name over the six X in place. The folder is set only after that
    // succeeds, so the destructor has nothing to remove otherwise.
    if (!::mkdtemp(pattern.data())) {
      failure = "no temporary folder";
      return;
    }
    folder = pattern;
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the probe starts.
    for (const auto& f : iniFiles()) std::ofstream(folder + "/" + f.name, std::ios::binary) << f.bytes;
    std::ofstream q(folder + "/queries.txt", std::ios::binary);
    for (const Query& query : queries()) {
      // Paths, sections and keys go out as hex, since they can hold blanks and non-ASCII bytes
      // that would upset a line split at blanks.
      q << query.kind << ' ' << hex(windowsPath(folder + "/" + query.file)) << ' ' << hex(query.section) << ' '
        << hex(query.key) << ' ';
      if (query.kind == 'I') q << query.intDefault << '\n';
      else q << hex(query.stringDefault) << ' ' << query.size << '\n';
    }
    // The stream would otherwise stay open until the constructor ends, and the probe could find
    // part of the queries still unwritten.
    q.close();
    // No Mono or Gecko for the new prefix: the probe needs neither.
    const std::string env = "WINEPREFIX='" + folder + "/prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
    // The single quotes keep the shell from treating the backslashes of the Windows paths as
    // escapes. All output goes to wine.log, which the failure message quotes.
    std::string command = env + "'" KW_WINE "' '" KW_PROFILE_PROBE "' '" + windowsPath(folder + "/queries.txt") +
                          "' '" + windowsPath(folder + "/answers.txt") + "' >'" + folder + "/wine.log' 2>&1";
    int rc = std::system(command.c_str());
#ifdef KW_WINESERVER
    // The prefix's server outlives the probe for a moment; the folder goes
    // only after it has ended.
    std::system((env + "'" KW_WINESERVER "' -w").c_str());
#endif
    if (rc != 0) {
      failure = "the probe under Wine failed (" + std::to_string(rc) + "): " + readAll(folder + "/wine.log");
      return;
    }
    std::istringstream answers(readAll(folder + "/answers.txt"));
    for (std::string line; std::getline(answers, line);) wineAnswers.push_back(line);
    // Without one answer per query the indexes of the two lists would no longer match.
    if (wineAnswers.size() != queries().size()) failure = "the probe gave too few answers";
  }
  ~WineRun() {
    std::error_code ec;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

WineRun& wineRun() {
  // Wine starts at the first call and the result serves all later tests in the process; the folder
  // is removed when the process exits.
  static WineRun r;
  return r;
}

// The parameter is an index into queries(), which has to give the same list in the same order at
// each call.
class ProfileAgainstWine : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProfileAgainstWine, SameAnswer) {
  WineRun& r = wineRun();
  ASSERT_TRUE(r.failure.empty()) << r.failure;
  const Query q = queries()[GetParam()];
  VirtualHost host(r.folder);
  IPrivateProfile& profile = host.privateProfile();
  const String file = u16(r.folder) + u"\\" + u16(q.file);
  // The table holds code-page bytes while our reader takes text, so the host converts the
  // arguments here and the result back below. The comparison is then byte for byte.
  const String section = host.fromCodePage(q.section), key = host.fromCodePage(q.key);
  std::string ours;
  if (q.kind == 'I') {
    ours = "I " + std::to_string(profile.getInt(section, key, q.intDefault, file));
  } else {
    String text = profile.getString(section, key, host.fromCodePage(q.stringDefault), q.size, file);
    std::string bytes = host.toCodePage(text);
    ours = "S " + std::to_string(bytes.size()) + " " + hex(bytes);
  }
  const std::string& wine = r.wineAnswers[GetParam()];
  ::testing::Message what;
  what << ::testing::PrintToString(q);
  if (q.divergence) {
    // Wine's answer is checked as well, so a divergence that disappears fails the test and its
    // entry can be dropped.
    EXPECT_EQ(wine, q.wineAnswer) << what << ": Wine's answer for " << q.divergence << " has changed";
    EXPECT_EQ(ours, q.ourAnswer) << what;
  } else {
    EXPECT_EQ(ours, wine) << what;
  }
}

// The range is needed when the tests are registered, so just the list is built here; Wine waits
// for the first test that runs.
INSTANTIATE_TEST_SUITE_P(Table, ProfileAgainstWine, ::testing::Range<std::size_t>(0, queries().size()));

}  // namespace
}  // namespace kw
