// The two message lines: the "$$$" markers, the one-entry key cache, the
// display texts, what reaches the log, a failing lookup, and the countdown text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "messages/log_writer.h"
#include "messages/message_lines.h"
#include "messages/message_world.h"

namespace kw {
namespace {

using testing::MessageWorld;

// Calling place handed down to each function, which appends its own name before reporting. An
// overflow in SetzeKommZeile is therefore expected at "OCR.Timer_Timer.SetzeKommZeile", and one in
// its lookup a step deeper.
const String kOrt = u"OCR.Timer_Timer";
const String kWait = u"@Koppelwerk.System.11";

// Keys left out here are not an error: the fake selector answers them with "?" and the key, so a
// lookup of the wrong key shows up in the displayed text.
void fillTexts(MessageWorld& w) {
  w.selector->texts[kWait] = u"Warte auf Verbindung";
  w.selector->texts[u"@A"] = u"TA";
  w.selector->texts[u"a@b"] = u"AtB";
  w.selector->texts[u"@Koppelwerk.Status.4"] = u"Keine Verbindung zum Server";
}

// The defaults keep a call away from the log (-1) and let a cached key stand (kFalse), so a test
// names these arguments only when it is about them.
void komm(MessageWorld& w, const String& text, std::int16_t logLevel = -1, std::int16_t reLookup = kFalse) {
  SetzeKommZeile(text, 0.5, logLevel, reLookup, w.daten, kOrt, w.selector);
}

// Text between two "$$$" markers is the key, and the display text is what stands before, the key's
// text, and what stands behind. For seven "$" the first marker is at 1 and the second at 4, which
// leaves an empty key and one "$" as the rest. Four "$" leave only one character behind the first
// marker, so there is no key and the text is shown as passed.
TEST(MessageLines, MarkersKeyAndDisplayText) {
  struct Case {
    String text;
    String shown;
    int kitCalls;
    String key;
  } cases[] = {
      {u"plain text", u"plain text", 0, u""},
      {u"a $$$ b", u"a $$$ b", 0, u""},  // one marker: no key
      {u"ab$$$", u"ab$$$", 0, u""},
      {u"$$$@A$$", u"$$$@A$$", 0, u""},
      {u"$$$$", u"$$$$", 0, u""},  // the second marker is looked for behind the first
      {u"$$$abc$$$ def", u"abc def", 0, u"abc"},  // no "@": the key is its own text
      {u"x$$$$$$y", u"xy", 0, u""},
      {u"$$$$$$$", u"$", 0, u""},
      {u"$$$@Koppelwerk.System.11$$$ : 00:02", u"Warte auf Verbindung : 00:02", 1, kWait},
      {u"pre $$$@A$$$ mid $$$ post", u"pre TA mid $$$ post", 1, u"@A"},  // a third marker stays
      {u"$$$a@b$$$!", u"AtB!", 1, u"a@b"},                                // "@" anywhere
  };
  // A new world for each case starts with an empty cache. Otherwise a key left by an earlier row
  // would make the call counts depend on the order of the table.
  for (const auto& c : cases) {
    MessageWorld w;
    fillTexts(w);
    komm(w, c.text);
    const MeldeZeile& line = w.daten.KommZeile;
    EXPECT_EQ(line.AnzeigeText, c.shown) << utf8(c.text);
    EXPECT_EQ(line.Rohtext, c.text);
    EXPECT_EQ(line.Schluessel, c.key) << utf8(c.text);
    EXPECT_EQ(w.selector->calls, c.kitCalls) << utf8(c.text);
    if (c.kitCalls) {
      EXPECT_EQ(w.selector->lastKey, c.key);
    }

    // The same text goes through the error line in the same world. The communication line has
    // already fetched the key, so a cache shared by both would leave the count at kitCalls instead
    // of doubling it.
    SetzeFehlerZeile(c.text, 0.5, 7, -1, kFalse, w.daten, kOrt, w.selector);
    EXPECT_EQ(w.daten.FehlerZeile.AnzeigeText, u"#7: " + c.shown) << utf8(c.text);
    EXPECT_EQ(w.selector->calls, 2 * c.kitCalls) << "each line has a cache of its own";
    EXPECT_TRUE(w.errors.reports.empty());
  }
}

// Positions count from 1 and the second search starts three behind the first marker. With 32763
// characters in front that start is 32764 + 3 = 32767, the largest 16-bit value; one character
// more makes it 32768, which raises overflow, error 6.
TEST(MessageLines, MarkerPositionsAreSixteenBit) {
  MessageWorld w;
  // The first marker at 32764: the second is found at 32767, still a 16-bit value.
  const String fits = String(32763, u'x') + u"$$$$$$y";
  komm(w, fits);
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, String(32763, u'x') + u"y");
  EXPECT_TRUE(w.errors.reports.empty());

  // One further: the search for the second marker overflows, the text stays as passed.
  const String over = String(32764, u'x') + u"$$$$$$y";
  komm(w, over);
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, over);
  ASSERT_EQ(w.errors.reports.size(), 1u);
  EXPECT_EQ(w.errors.reports[0].number, 6);
  EXPECT_EQ(w.errors.reports[0].location(), u"OCR.Timer_Timer.SetzeKommZeile");
}

TEST(MessageLines, CountdownFetchesItsKeyOnceAndReLookupFetchesAgain) {
  MessageWorld w;
  fillTexts(w);
  // The five texts differ only behind the second marker, from 00:05 down to 00:01. The cache
  // compares the key and not the whole text, so only the first pass asks the selector.
  for (int n = 5; n >= 1; --n) komm(w, u"$$$" + kWait + u"$$$ : " + ZeitString(n, kOrt, w.env));
  EXPECT_EQ(w.selector->calls, 1);
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"Warte auf Verbindung : 00:01");

  // A text without a key leaves the cache alone; the same key afterwards reuses it.
  komm(w, u"Verbunden");
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"Verbunden");
  // Both key fields and the fetched text must outlive a plain text. If they were cleared here, the
  // next text with the key would cost a second lookup.
  EXPECT_EQ(w.daten.KommZeile.Schluessel, kWait);
  EXPECT_EQ(w.daten.KommZeile.SchluesselAlt, kWait);
  EXPECT_EQ(w.daten.KommZeile.IndexText, u"Warte auf Verbindung");
  komm(w, u"$$$" + kWait + u"$$$");
  EXPECT_EQ(w.selector->calls, 1);

  // A language change: the same key with the re-lookup flag.
  w.selector->texts[kWait] = u"Waiting for connection";
  // The key has not changed, so without the flag the line would go on showing the German text from
  // its cache.
  komm(w, u"$$$" + kWait + u"$$$", -1, kTrue);
  EXPECT_EQ(w.selector->calls, 2);
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"Waiting for connection");

  // Only -1 counts as true.
  komm(w, u"$$$" + kWait + u"$$$", -1, 1);
  EXPECT_EQ(w.selector->calls, 2);

  // Another key is fetched, and then the first one again.
  komm(w, u"$$$@A$$$");
  // Since the cache holds one entry, "@A" has displaced the first key. Both calls fetch, which
  // takes the count from 2 to 4.
  komm(w, u"$$$" + kWait + u"$$$");
  EXPECT_EQ(w.selector->calls, 4);
  EXPECT_TRUE(w.errors.reports.empty());
}

// A line is set again and again with the same key, so a failed lookup has to count as done.
// Otherwise each pass would add another report.
TEST(MessageLines, FailingLookupReportsOnceAndShowsBeforeAndAfter) {
  MessageWorld w;
  fillTexts(w);
  w.selector->fails = true;
  komm(w, u"vor $$$" + kWait + u"$$$ nach");
  ASSERT_EQ(w.errors.reports.size(), 1u);
  EXPECT_EQ(w.errors.reports[0].location(), u"OCR.Timer_Timer.SetzeKommZeile.HoleIndexText");
  EXPECT_EQ(w.errors.reports[0].source, u"HmiLangSelect");
  EXPECT_EQ(w.daten.KommZeile.IndexText, u"");
  // The key is remembered although its text is empty. This is what stops the next call from asking
  // again.
  EXPECT_EQ(w.daten.KommZeile.SchluesselAlt, kWait);
  // The empty text leaves both neighbouring spaces in place, hence two between the words.
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"vor  nach");

  // Not asked again for the same key ...
  komm(w, u"vor $$$" + kWait + u"$$$ nach");
  EXPECT_EQ(w.selector->calls, 1);
  EXPECT_EQ(w.errors.reports.size(), 1u);

  // ... until the language changes and the kit answers again.
  w.selector->fails = false;
  komm(w, u"vor $$$" + kWait + u"$$$ nach", -1, kTrue);
  EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"vor Warte auf Verbindung nach");
  EXPECT_EQ(w.errors.reports.size(), 1u);

  // No selector at all: error 91, on the error line's own path.
  SetzeFehlerZeile(u"$$$" + kWait + u"$$$", 0.5, 4, -1, kFalse, w.daten, kOrt, nullptr);
  // The count goes from 1 to 2 because the error line has not yet seen this key and tries its own
  // lookup.
  ASSERT_EQ(w.errors.reports.size(), 2u);
  EXPECT_EQ(w.errors.reports[1].number, 91);
  EXPECT_EQ(w.errors.reports[1].location(), u"OCR.Timer_Timer.SetzeFehlerZeile.HoleIndexText");
  EXPECT_EQ(w.daten.FehlerZeile.AnzeigeText, u"#4: ");
}

// Here the lookup is called directly, without a line and its cache, so each key with an "@" costs
// a call. A key without one comes back unchanged before the selector is needed, which is why
// nullptr gives no report there.
TEST(MessageLines, HoleIndexTextAsksTheKitOnlyForKeysWithAnAt) {
  MessageWorld w;
  fillTexts(w);
  EXPECT_EQ(HoleIndexText(u"abc", kOrt, w.selector, w.env), u"abc");
  EXPECT_EQ(HoleIndexText(u"abc", kOrt, nullptr, w.env), u"abc");
  EXPECT_EQ(w.selector->calls, 0);
  EXPECT_EQ(HoleIndexText(u"@A", kOrt, w.selector, w.env), u"TA");
  EXPECT_EQ(HoleIndexText(u"@Koppelwerk.Unknown.1", kOrt, w.selector, w.env), u"?@Koppelwerk.Unknown.1");
  EXPECT_EQ(w.selector->calls, 2);
  EXPECT_EQ(HoleIndexText(u"@A", kOrt, nullptr, w.env), u"");
  ASSERT_EQ(w.errors.reports.size(), 1u);
  // No line function stands between the caller and the lookup, so the path has one part fewer than
  // in the test above.
  EXPECT_EQ(w.errors.reports[0].location(), u"OCR.Timer_Timer.HoleIndexText");
}

// The number is put in front as it is, with its sign and without padding, for zero and for the
// lowest 16-bit value too. Rohtext keeps the text with its markers and without the number.
TEST(MessageLines, ErrorLineStoresNumberTimeAndRawText) {
  struct Case {
    std::int16_t nummer;
    String text;
    String shown;
  } cases[] = {
      {4, u"$$$@Koppelwerk.Status.4$$$", u"#4: Keine Verbindung zum Server"},
      {0, u"nichts", u"#0: nichts"},
      {-3, u"minus", u"#-3: minus"},
      {-32768, u"", u"#-32768: "},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    fillTexts(w);
    SetzeFehlerZeile(c.text, 0.25, c.nummer, -1, kFalse, w.daten, kOrt, w.selector);
    EXPECT_EQ(w.daten.FehlerZeile.AnzeigeText, c.shown);
    EXPECT_EQ(w.daten.FehlerZeile.Nummer, c.nummer);
    EXPECT_EQ(w.daten.FehlerZeile.Zeit, 0.25);
    EXPECT_EQ(w.daten.FehlerZeile.Rohtext, c.text);
    EXPECT_EQ(w.daten.KommZeile.AnzeigeText, u"") << "the other line stays";
  }
}

// A line's level of -1 keeps it out at each setting tried. An error line of level 0 is written
// even at LogfileLevel 0, while a communication line of level 0 needs at least 1 and one of level
// 2 needs 2.
TEST(MessageLines, WhatReachesTheLog) {
  enum Line { Error0, Comm0, Comm2, CommNever, ErrorNever };
  struct Case {
    std::int16_t logfileLevel;
    Line line;
    const char* logged;  // nullptr: nothing
  } cases[] = {
      {0, Error0, "E; 03:02:2021; 14:03:22; #4: Keine Verbindung zum Server\r\n"},
      {0, Comm0, nullptr},
      {0, Comm2, nullptr},
      {0, CommNever, nullptr},
      {0, ErrorNever, nullptr},
      {1, Error0, "E; 03:02:2021; 14:03:22; #4: Keine Verbindung zum Server\r\n"},
      {1, Comm0, "K; 03:02:2021; 14:03:22; Start\r\n"},
      {1, Comm2, nullptr},
      {1, CommNever, nullptr},
      {2, Error0, "E; 03:02:2021; 14:03:22; #4: Keine Verbindung zum Server\r\n"},
      {2, Comm0, "K; 03:02:2021; 14:03:22; Start\r\n"},
      {2, Comm2, "K; 03:02:2021; 14:03:22; Start\r\n"},
      {2, CommNever, nullptr},
      {2, ErrorNever, nullptr},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    fillTexts(w);
    w.daten.LogfileLevel = c.logfileLevel;
    switch (c.line) {
      case Error0:
      case ErrorNever:
        SetzeFehlerZeile(u"$$$@Koppelwerk.Status.4$$$", 0.5, 4, c.line == Error0 ? 0 : -1, kFalse, w.daten, kOrt,
                         w.selector);
        break;
      // The text brings a time of its own, which the expected log line no longer has: "12:34:56 "
      // is dropped and the world's clock, 14:03:22, stands in its own column.
      case Comm0: komm(w, u"12:34:56 Start", 0); break;
      case Comm2: komm(w, u"12:34:56 Start", 2); break;
      case CommNever: komm(w, u"12:34:56 Start", -1); break;
    }
    const std::string where = "level " + std::to_string(c.logfileLevel) + " line " + std::to_string(c.line);
    if (c.logged) {
      EXPECT_EQ(w.log(), c.logged) << where;
    } else {
      // The file must not even be created. Comparing log() with an empty string would not show
      // this, as it returns the same for a missing file.
      EXPECT_FALSE(w.logExists()) << where;
    }
    // The button turns red with every error line the writer is handed.
    EXPECT_EQ(w.surface.CommandLogFile.BackColor(), c.line == Error0 ? 255 : kLightGrey) << where;
  }
}

// Seconds are cut off, not rounded: 59.99 stays 00:59. Minutes have at least two digits and grow
// as needed, up to 1966019 = 32766 × 60 + 59 in the last row.
TEST(ZeitString, MinutesAndSeconds) {
  struct Case {
    double seconds;
    const char16_t* text;
  } cases[] = {
      {0, u"00:00"}, {1.5, u"00:01"}, {2, u"00:02"},    {59, u"00:59"},      {59.99, u"00:59"},
      {60, u"01:00"}, {75, u"01:15"}, {300, u"05:00"}, {6000, u"100:00"}, {1966019, u"32766:59"},
  };
  MessageWorld w;
  for (const auto& c : cases) EXPECT_EQ(ZeitString(c.seconds, kOrt, w.env), c.text) << c.seconds;
  EXPECT_TRUE(w.errors.reports.empty());

  // Minutes beyond 16 bits: both conversions overflow and are reported.
  EXPECT_EQ(ZeitString(2000000, kOrt, w.env), u"00:00");
  // 2000000 seconds are 33333 minutes, above the 16-bit limit of 32767. The call still returns a
  // usable text instead of throwing.
  ASSERT_EQ(w.errors.reports.size(), 2u);
  for (const auto& r : w.errors.reports) {
    EXPECT_EQ(r.number, 6);
    EXPECT_EQ(r.location(), u"OCR.Timer_Timer.ZeitString");
  }
}

TEST(TimeOfDay, IsTheFractionOfNow) {
  MessageWorld w;
  // The world starts at 14:03:22, which is 50602 of 86400 seconds, about 0.5857. The date's whole
  // days must not be part of the result.
  EXPECT_NEAR(timeOfDay(w.env), (14 * 3600 + 3 * 60 + 22) / 86400.0, 1e-9);
  // The host's clock advances in milliseconds, so this is one hour.
  w.host.advance(3600 * 1000);
  EXPECT_NEAR(timeOfDay(w.env), (15 * 3600 + 3 * 60 + 22) / 86400.0, 1e-9);
  w.host.setNow(makeDate(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(timeOfDay(w.env), 0.0);
}

}  // namespace
}  // namespace kw
