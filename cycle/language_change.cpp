#include "control/ocr.h"
#include "messages/message_lines.h"
#include "support/error_report.h"

namespace kw {

void OCR::HmiLanguage_LanguageChange(std::int32_t) {
  Guard g(env, u"");
  String ort;
  g([&] {
    ort = Daten.OrtPraefix + u".HmiLanguage_LanguageChange";
    g.setLocation(ort);
  });
  if (Initialisiert != kTrue) return;

  g([&] {
    String title = deref(HmiLanguage).textById(u"@OCR.0").toString(env.host.regional());
    surface.Ueberschrift.setHeaderText(Daten.StationName + u" - " + title);
  });
  // Both lines again in the new language: fetched anew, not logged again,
  // times and error number as they were. The labels follow in the next pass.
  g([&] {
    MeldeZeile line = Daten.FehlerZeile;
    SetzeFehlerZeile(line.Rohtext, line.Zeit, line.Nummer, -1, kTrue, Daten, ort, HmiLanguage);
  });
  g([&] {
    MeldeZeile line = Daten.KommZeile;
    SetzeKommZeile(line.Rohtext, line.Zeit, -1, kTrue, Daten, ort, HmiLanguage);
  });
}

}  // namespace kw
