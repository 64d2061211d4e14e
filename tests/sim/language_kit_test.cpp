// The simulated language kit: selectors share one text table and one
// current language, a missing text shows as a placeholder, member 34 is
// GetText, and a language switch reaches every handler.
#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_world.h"

namespace kw {

namespace {

String text(ILanguageSelector& selector, String key) { return selector.GetText(key).toString(); }

TEST(LanguageKit, SelectorsShareTextsAndLanguage) {
  SimWorld world;
  auto a = world.kit().createSelector();
  auto b = world.kit().createSelector();
  EXPECT_EQ(a->CurrentLanguage(), Variant::i4(1));
  world.kit().setText(1, u"@X.1", u"eins");
  world.kit().setText(2, u"@X.1", u"one");
  EXPECT_EQ(text(*a, u"@X.1"), u"eins");
  EXPECT_EQ(text(*b, u"@X.1"), u"eins");
  world.setLanguage(2);
  EXPECT_EQ(b->CurrentLanguage(), Variant::i4(2));
  EXPECT_EQ(text(*a, u"@X.1"), u"one");
  EXPECT_EQ(a->textById(u"@OCR.0").toString(), u"OCR station");
}

TEST(LanguageKit, MissingTextIsAVisiblePlaceholder) {
  SimWorld world;
  auto selector = world.kit().createSelector();
  world.kit().setText(1, u"@Only.German", u"nur deutsch");
  EXPECT_EQ(text(*selector, u"@Koppelwerk.Status.999"), u"[?@Koppelwerk.Status.999]");
  EXPECT_EQ(selector->textById(u"@Nowhere.0").toString(), u"[?@Nowhere.0]");
  // No falling back to another language: the gap shows.
  world.setLanguage(2);
  EXPECT_EQ(text(*selector, u"@Only.German"), u"[?@Only.German]");
  world.setLanguage(7);
  EXPECT_EQ(text(*selector, u"@OCR.0"), u"[?@OCR.0]");
}

TEST(LanguageKit, MemberThirtyFourIsCountedAndFailedAsGetText) {
  SimWorld world;
  auto selector = world.kit().createSelector();
  world.fail(SimOp::GetText, 1);
  EXPECT_THROW(selector->textById(u"@OCR.0"), ComError);
  String key = u"@OCR.0";
  EXPECT_EQ(selector->GetText(key), Variant::str(u"OCR-Station"));
  EXPECT_EQ(selector->textById(u"@OCR.0"), Variant::str(u"OCR-Station"));
  EXPECT_EQ(world.callCount(SimOp::GetText), 3);
  // Reading a text for a check counts nothing.
  EXPECT_EQ(world.kit().text(u"@OCR.0"), u"OCR-Station");
  EXPECT_EQ(world.callCount(SimOp::GetText), 3);
}

TEST(LanguageKit, LanguageChangeReachesEveryHandlerAfterTheSwitch) {
  SimWorld world;
  auto a = world.kit().createSelector();
  auto b = world.kit().createSelector();
  auto silent = world.kit().createSelector();  // no handler
  auto detached = world.kit().createSelector();
  std::vector<std::pair<char, std::int32_t>> seen;
  a->onLanguageChange([&](std::int32_t n) {
    // The kit's language has changed before the event arrives.
    EXPECT_EQ(a->CurrentLanguage(), Variant::i4(n));
    seen.emplace_back('a', n);
  });
  b->onLanguageChange([&](std::int32_t n) { seen.emplace_back('b', n); });
  detached->onLanguageChange([&](std::int32_t n) { seen.emplace_back('d', n); });
  detached->onLanguageChange(nullptr);
  world.setLanguage(2);
  EXPECT_EQ(seen, (std::vector<std::pair<char, std::int32_t>>{{'a', 2}, {'b', 2}}));

  // A released selector hears nothing; the same language again is an event too.
  b.reset();
  seen.clear();
  world.setLanguage(2);
  EXPECT_EQ(seen, (std::vector<std::pair<char, std::int32_t>>{{'a', 2}}));
  EXPECT_EQ(world.kit().liveSelectors(), 3);
}

TEST(LanguageKit, HandlerMayDetachItselfAndOthersDuringTheEvent) {
  SimWorld world;
  auto a = world.kit().createSelector();
  auto b = world.kit().createSelector();
  int aCalls = 0, bCalls = 0;
  a->onLanguageChange([&](std::int32_t) {
    ++aCalls;
    a->onLanguageChange(nullptr);
    // As a control torn down by the event: detach, then let go.
    b->onLanguageChange(nullptr);
    b.reset();
  });
  b->onLanguageChange([&](std::int32_t) { ++bCalls; });
  world.setLanguage(2);
  EXPECT_EQ(aCalls, 1);
  world.setLanguage(1);
  EXPECT_EQ(aCalls, 1);
  EXPECT_EQ(bCalls, 0);
  EXPECT_EQ(world.kit().liveSelectors(), 1);
}

}  // namespace
}  // namespace kw
