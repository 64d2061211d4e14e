// The display at the end of every pass and the language change.
#include <gtest/gtest.h>

#include "cycle/cycle_helpers.h"
#include "cycle/display.h"

namespace kw::testing {
namespace {

// Checks how a pass's results reach the operator: the indicator colour, the two text labels and
// the title. Most tests run whole passes in virtual time with injected failures, while others call
// Anzeigen directly on values placed in Daten. A pass leaves its message lines in Daten, and
// Anzeigen compares them with the labels and writes what differs. A language change renders the
// title and the lines in Daten again, but the labels wait for the next pass. Failures are read
// back through reports().
TEST(IndicatorColour, FollowsZustand) {
  struct Row {
    std::int16_t zustand;
    std::int32_t colour;
  };
  // The rows sit on both sides of each boundary and at the 16-bit limits: everything tested at 0
  // or below gives 0, everything from 3 up gives 192.
  for (Row r : {Row{0, 0}, Row{-1, 0}, Row{-32768, 0}, Row{1, 32768}, Row{2, 65535}, Row{3, 192}, Row{4, 192},
                Row{5, 192}, Row{32767, 192}})
    EXPECT_EQ(indicatorColour(r.zustand), r.colour) << "Zustand " << r.zustand;
}

TEST(Display, IndicatorThroughTheCycle) {
  ControlWorld w;
  w.ini("TimerNewConnection=2\r\n");
  // Only the first Connect fails. With a wait of 2 ticks the next tick counts down and the one
  // after it connects, which takes the indicator through all four colours.
  w.world.fail(SimOp::Connect, 1);
  OCR& c = w.init();
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 0);
  w.tick(2);  // the attempt fails
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 192);
  w.tick();  // counting down to the next attempt
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 65535);
  w.tick();  // connected
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 32768);
}

TEST(Display, UnchangedStateWritesNothing) {
  ControlWorld w;
  w.world.plant().stationStatus = 1;
  OCR& c = connected(w);
  // This pass reads the station's status and settles the state, so the handler installed
  // afterwards sees no late changes from connecting.
  w.tick();
  int changes = 0;
  c.surface.setChangeHandler([&changes] { ++changes; });
  w.tick(3);
  EXPECT_EQ(changes, 0);
  Anzeigen(c.Daten, u"T");
  EXPECT_EQ(changes, 0);

  // Only the colour differs now, so exactly one change must be signalled; a second one would mean
  // that an unchanged text was written again.
  c.Daten.Zustand = 5;
  Anzeigen(c.Daten, u"T");
  EXPECT_EQ(c.surface.ShapeKomm.FillColor(), 192);
  EXPECT_EQ(changes, 1);
}

TEST(Display, ErrorLabelKeepsItsContentUntilTheFirstErrorThenShowsTimeAndText) {
  ControlWorld w;
  w.world.fail(SimOp::CreateServer);
  // The control is created without Init because Init runs the first pass itself, and the label
  // needs its text before that.
  OCR& c = w.create();
  c.surface.FehlerText.setTextOff(u"design time");
  std::int16_t nr = 1, current = 1;
  String mb = u"M1";
  c.Init(nr, current, mb, true);
  w.tick();
  EXPECT_EQ(c.surface.FehlerText.TextOff(), u"design time");
  EXPECT_EQ(c.surface.KommText.TextOff(), u"Warten auf Start : 00:00");

  w.tick();  // 08:00:02, the first attempt fails
  EXPECT_EQ(c.surface.FehlerText.TextOff(), u"08:00:02 #4: Keine Verbindung zum Variablenserver");
  // The time is that of the message, not of the display.
  w.tick(5);
  EXPECT_EQ(c.surface.FehlerText.TextOff(), u"08:00:02 #4: Keine Verbindung zum Variablenserver");
}

TEST(Display, ErrorNumberZeroLeavesTheLabelAlone) {
  ControlWorld w;
  OCR& c = w.init();
  c.surface.FehlerText.setTextOff(u"old");
  // The number decides, not the text: the line has a display text here and the label must still
  // keep its own.
  c.Daten.FehlerZeile.Nummer = 0;
  c.Daten.FehlerZeile.AnzeigeText = u"#0: x";
  Anzeigen(c.Daten, u"T");
  EXPECT_EQ(c.surface.FehlerText.TextOff(), u"old");
}

TEST(Display, BeforeInitEachFailingLabelIsReportedAndTheOthersStillRun) {
  ControlWorld w;
  OCR& c = w.create();
  std::int64_t processed = w.host.messageProcessingCount();
  // A number other than 0 brings the error label into play, since the display leaves it alone at
  // 0.
  c.Daten.FehlerZeile.Nummer = 3;
  Anzeigen(c.Daten, u"T");
  EXPECT_EQ(reports(w), (std::vector<std::string>{"91@T.Anzeigen", "91@T.Anzeigen", "91@T.Anzeigen"}));
  // The failures do not cut the call short: messages are still processed, and only once.
  EXPECT_EQ(w.host.messageProcessingCount(), processed + 1);
}

TEST(LanguageChange, BeforeInitChangesNothing) {
  ControlWorld w;
  OCR& c = w.create();
  // Before Init there is no title to render and no line with a key, so the change must not even
  // look up a text.
  w.world.setLanguage(2);
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"");
  EXPECT_EQ(w.world.callCount(SimOp::GetText), 0);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, u"");
  EXPECT_EQ(reports(w), std::vector<std::string>{});
}

TEST(LanguageChange, RendersHeaderAtOnceAndTheLinesWithTheNextPassWithoutLogging) {
  ControlWorld w;
  w.ini("LogfileLevel=2\r\n");
  // Without a count the failure is permanent, so the error line and the retry countdown stay in
  // place for the whole test.
  w.world.fail(SimOp::CreateServer);
  OCR& c = w.init();
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"M1_OCR_1 - OCR-Station");
  w.tick(2);
  ASSERT_EQ(c.surface.KommText.TextOff(), u"Verbindungsaufbau");
  ASSERT_EQ(c.surface.FehlerText.TextOff(), u"08:00:02 #4: Keine Verbindung zum Variablenserver");
  // Copies, because the language change rewrites the lines in Daten and the old times and raw
  // texts are needed for the comparison.
  MeldeZeile fehler = c.Daten.FehlerZeile;
  MeldeZeile komm = c.Daten.KommZeile;
  std::string log = w.log().value_or("");

  // Half an interval puts the change between two passes, so whatever differs before the second
  // half has elapsed comes from the language change alone.
  w.host.advance(500);
  w.world.setLanguage(2);
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"M1_OCR_1 - OCR station");
  EXPECT_EQ(c.Daten.FehlerZeile.AnzeigeText, u"#4: No connection to the variable server");
  EXPECT_EQ(c.Daten.KommZeile.AnzeigeText, u"Connecting to the server");
  EXPECT_EQ(c.Daten.FehlerZeile.Zeit, fehler.Zeit);
  EXPECT_EQ(c.Daten.FehlerZeile.Nummer, 4);
  EXPECT_EQ(c.Daten.KommZeile.Zeit, komm.Zeit);
  EXPECT_EQ(c.Daten.FehlerZeile.Rohtext, fehler.Rohtext);
  // The labels follow with the next pass.
  EXPECT_EQ(c.surface.KommText.TextOff(), u"Verbindungsaufbau");
  EXPECT_EQ(w.log().value_or(""), log);

  // The next pass counts down to the next attempt in the new language.
  w.host.advance(500);
  // The default wait is 300 ticks. One has been counted, so 299 seconds remain, shown as 04:59.
  EXPECT_EQ(c.surface.KommText.TextOff(), u"Connecting to the server : 04:59");
  EXPECT_EQ(c.surface.FehlerText.TextOff(), u"08:00:02 #4: No connection to the variable server");
}

TEST(LanguageChange, FetchesTheKeysAgainEvenWhenTheyAreUnchanged) {
  ControlWorld w;
  OCR& c = w.init();
  // The text changes under the language already in use, so the new wording can only appear if the
  // key is looked up again.
  w.world.kit().setText(1, u"@Koppelwerk.System.11", u"Neu");
  std::int64_t lookups = w.world.callCount(SimOp::GetText);
  c.HmiLanguage_LanguageChange(1);
  // The title, the communication line's key and the (empty) error line, which has no key.
  EXPECT_EQ(w.world.callCount(SimOp::GetText), lookups + 2);
  // Only the key's text is replaced; the countdown behind it is kept.
  EXPECT_EQ(c.Daten.KommZeile.AnzeigeText, u"Neu : 00:01");
}

TEST(LanguageChange, FailingTitleLookupIsReportedAndTheLinesAreStillRendered) {
  ControlWorld w;
  OCR& c = w.init();
  w.world.kit().setText(2, u"@Koppelwerk.System.11", u"Waiting");
  // The failure is tied to the title's key and happens once, so the lookup for the communication
  // line still succeeds.
  w.world.fail(SimOp::GetText, u"@OCR.0", 1);
  w.world.setLanguage(2);
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"M1_OCR_1 - OCR-Station");
  EXPECT_EQ(c.Daten.KommZeile.AnzeigeText, u"Waiting : 00:01");
  EXPECT_EQ(reports(w), std::vector<std::string>{"-2147467259@OCR.HmiLanguage_LanguageChange"});
}

// A kit control behind a label, failing the calls it is told to.
class FailingBinding : public LabelBinding {
 public:
  String TextOff() override {
    if (failGet) throw ComError(-2147467259, u"get", u"Kit");
    return text;
  }
  // Throws before the assignment, so a failed write leaves the earlier text in place for the test
  // to find.
  void setTextOff(const String& t) override {
    if (failPut) throw ComError(-2147467259, u"put", u"Kit");
    text = t;
  }
  void setHeaderText(const String& t) override {
    if (failHeader) throw ComError(-2147467259, u"header", u"Kit");
    header = t;
  }
  bool failGet = false, failPut = false, failHeader = false;
  String text, header;
};

TEST(Display, BoundLabelsAreReadAndWrittenThroughTheKitAndAFailingCallIsReportedAndSkipped) {
  ControlWorld w;
  w.world.fail(SimOp::CreateServer);
  OCR& c = w.init();
  w.tick(2);  // the first attempt has failed: both lines have a text
  FailingBinding komm, fehler;
  c.surface.KommText.bind(&komm);
  c.surface.FehlerText.bind(&fehler);
  // The kit's own text is what the display compares with.
  komm.text = u"from the kit";
  komm.failPut = true;
  const std::size_t before = reports(w).size();
  w.tick();
  EXPECT_EQ(komm.text, u"from the kit");
  // The communication label failed in this same pass, yet the error label was still written.
  EXPECT_EQ(fehler.text, u"08:00:02 #4: Keine Verbindung zum Variablenserver");
  ASSERT_EQ(reports(w).size(), before + 1);
  EXPECT_EQ(reports(w).back(), "-2147467259@OCR.Timer_Timer.Anzeigen");

  komm.failPut = false;
  fehler.failGet = true;
  // The read fails before anything can be compared, so this label is skipped and keeps the text,
  // while the other label recovers in the same pass.
  fehler.text = u"kept";
  w.tick();
  EXPECT_EQ(komm.text, c.Daten.KommZeile.AnzeigeText);
  EXPECT_EQ(c.surface.KommText.shownTextOff(), c.Daten.KommZeile.AnzeigeText);
  EXPECT_EQ(fehler.text, u"kept");
  EXPECT_EQ(reports(w).size(), before + 2);

  FailingBinding header;
  header.failHeader = true;
  c.surface.Ueberschrift.bind(&header);
  w.world.setLanguage(2);
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"M1_OCR_1 - OCR-Station");
  EXPECT_EQ(reports(w).back(), "-2147467259@OCR.HmiLanguage_LanguageChange");
  header.failHeader = false;
  w.world.setLanguage(1);
  // The label already showed this title, and it is still sent to the kit.
  EXPECT_EQ(header.header, u"M1_OCR_1 - OCR-Station");
  // The bindings are locals declared after the world and are destroyed before it, so the labels
  // must let go of them first.
  for (Label* l : {&c.surface.KommText, &c.surface.FehlerText, &c.surface.Ueberschrift}) l->bind(nullptr);
}

}  // namespace
}  // namespace kw::testing
