/*
 * Checks how a decoder cuts raw terminal bytes into keys: characters, control codes, escape
 * sequences and a lone Esc. Bytes go in through feed, which returns the keys completed so far and
 * keeps an unfinished rest for the next call; flush then gives out what is still held. A table
 * covers single inputs, and the tests after it cover how the decoder's state carries over between
 * reads.
 */
#include "host/keys.h"

#include <gtest/gtest.h>

namespace kw::keys {
namespace {

Key ch(const char* c) { return Key{Kind::Char, c, 0}; }
Key seq(const char* s) { return Key{Kind::Sequence, s, 0}; }
// A control key carries its byte value in code and leaves the text empty; ch and seq do the
// opposite, with the text set and code 0.
Key ctl(int code) { return Key{Kind::Control, {}, code}; }

// Bytes as xterm, tmux and the Linux console send them for the keys, as recorded in a session.
struct Row {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

// GoogleTest finds this overload by argument type and prints the description in place of the row's
// raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

class DecoderTable : public ::testing::TestWithParam<Row> {};

TEST_P(DecoderTable, CutsTheBytesIntoWholeKeys) {
  const Row& r = GetParam();
  Decoder d;
  std::vector<Key> got = d.feed(r.bytes);
  // An Esc byte at the end of a read may begin a sequence, so feed holds it back. Without the
  // flush, the "Esc alone" row would give no key.
  for (const Key& k : d.flush()) got.push_back(k);
  EXPECT_EQ(got, r.keys) << r.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DecoderTable,
    ::testing::Values(
        Row{"F1 to F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {seq("\x1bOP"), seq("\x1bOQ"), seq("\x1bOR"), seq("\x1bOS")}},
        Row{"F5 is not the digit 5", "\x1b[15~5", {seq("\x1b[15~"), ch("5")}},
        Row{"F6 to F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
            {seq("\x1b[17~"), seq("\x1b[18~"), seq("\x1b[19~"), seq("\x1b[20~"), seq("\x1b[21~"), seq("\x1b[23~"),
             seq("\x1b[24~")}},
        Row{"Home in its forms, not the digit 1", "\x1b[H\x1b[1~\x1bOH", {seq("\x1b[H"), seq("\x1b[1~"), seq("\x1bOH")}},
        Row{"Delete is not the digit 3", "\x1b[3~", {seq("\x1b[3~")}},
        Row{"Shift-F5 with a parameter", "\x1b[15;2~", {seq("\x1b[15;2~")}},
        Row{"arrows among letters", "a\x1b[Ab\x1b[D", {ch("a"), seq("\x1b[A"), ch("b"), seq("\x1b[D")}},
        Row{"Alt with a letter", "\x1bq", {seq("\x1bq")}},
        Row{"Esc alone", "\x1b", {Key{Kind::Escape, {}, 0x1b}}},
        Row{"control keys", "\x03\x1a\r\x7f", {ctl(3), ctl(26), ctl(13), ctl(127)}},
        Row{"UTF-8 characters whole", "\xc3\xbc\xe2\x82\xac", {ch("\xc3\xbc"), ch("\xe2\x82\xac")}},
        Row{"a broken character is a replacement, the next byte a key", "\xc3q\xe4x",
            {ch("\xef\xbf\xbd"), ch("q"), ch("\xef\xbf\xbd"), ch("x")}}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// F1 F4 F5 F12 Home End Delete Up Left PageUp, as tmux 3.3 sent them to a program in raw mode
// (recorded with `od -c`).
const std::string kRecordedFromTmux =
    "\x1bOP\x1bOS\x1b[15~\x1b[24~\x1b[1~\x1b[4~\x1b[3~\x1b[A\x1b[D\x1b[5~";

TEST(Decoder, ARecordedStreamOfFunctionKeysGivesNoCharacterInAnyCutOfTheReads) {
  const std::vector<Key> expected = {seq("\x1bOP"),  seq("\x1bOS"), seq("\x1b[15~"), seq("\x1b[24~"),
                                     seq("\x1b[1~"), seq("\x1b[4~"), seq("\x1b[3~"), seq("\x1b[A"),
                                     seq("\x1b[D"),  seq("\x1b[5~")};
  // The recording has 38 bytes. Reads of 5 end after the second byte of the second key, and reads
  // of 1 split each key at every byte, yet the keys must come out the same.
  for (std::size_t chunk : {kRecordedFromTmux.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    Decoder d;
    std::vector<Key> got;
    // substr shortens the last piece by itself: with reads of 5, the eighth holds the 3 bytes left
    // over.
    for (std::size_t at = 0; at < kRecordedFromTmux.size(); at += chunk)
      for (const Key& k : d.feed(kRecordedFromTmux.substr(at, chunk))) got.push_back(k);
    // There is no flush here, so the recording must come out whole from feed alone, with nothing
    // held back at the end.
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(got, expected) << "reads of " << chunk << " bytes";
  }
  EXPECT_TRUE(isHome("\x1b[1~"));
  EXPECT_TRUE(isEnd("\x1b[4~"));
}

// The second read completes the held sequence and also brings a plain character, so one call
// returns two keys. The same holding back applies to a two-byte UTF-8 character cut in the middle.
TEST(Decoder, ASequenceSplitAcrossReadsIsOneKey) {
  Decoder d;
  EXPECT_TRUE(d.feed("\x1b[1").empty());
  EXPECT_TRUE(d.waiting());
  EXPECT_EQ(d.feed("5~7"), (std::vector<Key>{seq("\x1b[15~"), ch("7")}));
  EXPECT_FALSE(d.waiting());
  EXPECT_TRUE(d.feed("\xc3").empty());
  EXPECT_EQ(d.feed("\xa4"), (std::vector<Key>{ch("\xc3\xa4")}));
}

// After 102 bytes without a final character the decoder has given up the sequence: it yields no
// key for it and waits for nothing. The following 'q' is then an ordinary character and not the
// sequence's end.
TEST(Decoder, AnEndlessSequenceDoesNotHoldTheInputForGood) {
  Decoder d;
  EXPECT_TRUE(d.feed("\x1b[" + std::string(100, '1')).empty());
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(d.feed("q"), (std::vector<Key>{ch("q")}));
}

}  // namespace
}  // namespace kw::keys
