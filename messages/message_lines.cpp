/*
 * Builds the communication line and the error line of the record. The raw text is stored first,
 * then a key between two markers is resolved through the language selector, and the display text
 * is joined from the prefix, the parts around the key and the resolved text. Both setters share
 * renderLine for this and afterwards log the display text if the levels allow it. The resolved
 * text stays in the line between calls, so an unchanged key needs no new lookup.
 */
#include "messages/message_lines.h"

#include <cmath>

#include "messages/log_writer.h"
#include "support/error_report.h"

namespace kw {
namespace {

constexpr char16_t kMarker[] = u"$$$";
constexpr std::int64_t kMarkerLength = 3;

// The record's env may be missing in a bare record: the steps still run,
// only without a report (a Guard without an environment).

// A whole number into a 16-bit field: error 6 beyond its range.
std::int16_t to16(double value) { return Variant::r8(value).toI2(); }

// Position (from 1) of the first marker at or after position start; 0 when none.
std::int64_t findMarker(const String& text, std::int64_t start) {
  // A start below 1 would wrap to a huge index in the unsigned cast.
  if (start < 1) raise(rt::InvalidCall);
  const auto at = text.find(kMarker, static_cast<std::size_t>(start - 1));
  // A hit at index 0 is returned as 1, which leaves 0 free to mean no marker.
  return at == String::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// Only a key that contains an @ goes to the language selector; any other key is its own text,
// returned unchanged.
String keyText(const String& key, const String& Ort, const std::shared_ptr<ILanguageSelector>& HmiLanguage,
               Environment* env) {
  Guard run(env, Ort, u".HoleIndexText");
  String result;
  if (key.find(u'@') == String::npos) {
    run([&] { result = key; });
    return result;
  }
  run([&] {
    String k = key;
    Variant v = deref(HmiLanguage).GetText(k);
    // Without an environment there are no regional settings to ask for, so the German ones format
    // the value.
    result = v.toString(env ? env->host.regional() : RegionalSettings::german());
  });
  return result;
}

// The steps both lines share, after the time (and number) are stored:
// the markers, the cached key text, the display text behind prefix.
void renderLine(MeldeZeile& line, const String& text, const String& prefix, std::int16_t reLookup, Guard& run,
                const std::shared_ptr<ILanguageSelector>& HmiLanguage, Environment* env) {
  run([&] { line.Rohtext = text; });

  // Positions start at 0, the value for no marker, and each is overwritten only if its step gets a
  // result that fits 16 bits.
  std::int16_t p1 = 0;
  std::int16_t p2 = 0;
  run([&] { p1 = to16(static_cast<double>(findMarker(text, 1))); });
  // The search goes on behind the first marker. In "Wait $$$@12$$$ s" p1 is 6, the search resumes
  // at 9 and p2 is 12, so the key is the 3 characters from index 8, "@12".
  run([&] { p2 = to16(static_cast<double>(findMarker(text, to16(p1 + static_cast<double>(kMarkerLength))))); });

  // A text with a single marker has no key and is shown whole, marker included.
  const bool keyed = p1 > 0 && p2 > 0;
  if (keyed) {
    String key;
    run([&] { key = text.substr(static_cast<std::size_t>(p1 - 1 + kMarkerLength),
                                static_cast<std::size_t>(p2 - p1 - kMarkerLength)); });
    run([&] { line.Schluessel = key; });
    // reLookup forces a lookup for an unchanged key, whose text differs once the language has
    // changed.
    if (key != line.SchluesselAlt || reLookup == kTrue) {
      run([&] { line.IndexText = keyText(key, run.location(), HmiLanguage, env); });
      run([&] { line.SchluesselAlt = key; });
    }
  }

  // Built in one allocation: the countdown renders a line in every pass.
  run([&] {
    // The views only point into text and line.IndexText, so both must stay unchanged until the
    // append is done.
    const StringView all(text);
    const StringView before = keyed ? all.substr(0, static_cast<std::size_t>(p1 - 1)) : all;
    const StringView after = keyed ? all.substr(static_cast<std::size_t>(p2 - 1 + kMarkerLength)) : StringView();
    const StringView index = keyed ? StringView(line.IndexText) : StringView();
    String shown;
    shown.reserve(prefix.size() + before.size() + index.size() + after.size());
    shown.append(prefix).append(before).append(index).append(after);
    line.AnzeigeText = std::move(shown);
  });
}

// A negative logLevel keeps a line out of the log whatever LogfileLevel is.
bool logged(std::int16_t logLevel, const SchnittstellenDaten& Daten) {
  return logLevel >= 0 && logLevel <= Daten.LogfileLevel;
}

// Puts the sign before the padding: -5 gives "-05", not "-5".
String atLeastTwoDigits(std::int16_t value) {
  String digits = decimal(value < 0 ? -static_cast<std::int32_t>(value) : value);
  if (digits.size() < 2) digits.insert(digits.begin(), u'0');
  return value < 0 ? u"-" + digits : digits;
}

}  // namespace

String HoleIndexText(const String& key, const String& Ort, const std::shared_ptr<ILanguageSelector>& HmiLanguage,
                     Environment& env) {
  return keyText(key, Ort, HmiLanguage, &env);
}

void SetzeKommZeile(const String& text, double zeit, std::int16_t logLevel, std::int16_t reLookup,
                    SchnittstellenDaten& Daten, const String& Ort,
                    const std::shared_ptr<ILanguageSelector>& HmiLanguage) {
  Guard run(Daten.env, Ort, u".SetzeKommZeile");
  MeldeZeile& line = Daten.KommZeile;
  run([&] { line.Zeit = zeit; });
  renderLine(line, text, String(), reLookup, run, HmiLanguage, Daten.env);
  // SchreibeLog checks its own level, 1, once more, so this line reaches the file only from
  // LogfileLevel 1 on, even when logLevel is 0.
  if (logged(logLevel, Daten)) run([&] { SchreibeLog(line.AnzeigeText, u"K", 1, Daten); });
}

void SetzeFehlerZeile(const String& text, double zeit, std::int16_t nummer, std::int16_t logLevel,
                      std::int16_t reLookup, SchnittstellenDaten& Daten, const String& Ort,
                      const std::shared_ptr<ILanguageSelector>& HmiLanguage) {
  Guard run(Daten.env, Ort, u".SetzeFehlerZeile");
  MeldeZeile& line = Daten.FehlerZeile;
  run([&] { line.Zeit = zeit; });
  run([&] { line.Nummer = nummer; });
  renderLine(line, text, u"#" + decimal(nummer) + u": ", reLookup, run, HmiLanguage, Daten.env);
  // The kind E also turns the log button red in SchreibeLog; a line held back by logLevel leaves
  // its colour alone.
  if (logged(logLevel, Daten)) run([&] { SchreibeLog(line.AnzeigeText, u"E", 0, Daten); });
}

// Fractions of a second are cut off: 125.7 gives 2 minutes and 5 seconds, "02:05", and 6000 gives
// "100:00".
String ZeitString(double seconds, const String& Ort, Environment& env) {
  Guard g(env, Ort, u".ZeitString");
  std::int16_t minutes = 0;
  std::int16_t rest = 0;
  g([&] { minutes = to16(std::floor(seconds / 60)); });
  g([&] { rest = to16(std::floor(seconds - 60.0 * minutes)); });
  String result;
  g([&] { result = atLeastTwoDigits(minutes) + u":" + atLeastTwoDigits(rest); });
  return result;
}

double timeOfDay(Environment& env) {
  const double now = env.host.now();
  // An OLE date before day 0 is negative, yet its fraction still counts forward from midnight:
  // -1.25 is a quarter of a day, 0.25.
  return std::fabs(now - std::trunc(now));
}

}  // namespace kw
