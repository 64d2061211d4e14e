#include "cycle/display.h"

#include "support/error_report.h"

namespace kw {

std::int32_t indicatorColour(std::int16_t zustand) {
  if (zustand <= 0) return 0;          // black
  if (zustand == 1) return 0x8000;     // green
  if (zustand == 2) return 0xFFFF;     // yellow
  return 0xC0;                         // dark red
}

void Anzeigen(SchnittstellenDaten& Daten, const String& Ort) {
  if (!Daten.env) return;
  Environment& env = *Daten.env;
  Guard g(env, Ort, u".Anzeigen");

  // Each property is written only when it differs, so an unchanged state causes no repaint.
  std::int32_t colour = 0;
  g([&] { colour = indicatorColour(Daten.Zustand); });
  g([&] {
    Shape& shape = deref(Daten.ObjShapeKomm);
    if (shape.FillColor() != colour) shape.setFillColor(colour);
  });
  g([&] {
    Label& label = deref(Daten.ObjKommText);
    if (label.TextOff() != Daten.KommZeile.AnzeigeText) label.setTextOff(Daten.KommZeile.AnzeigeText);
  });
  // Until the first error the label keeps what it showed; afterwards the last error stays.
  g([&] {
    if (Daten.FehlerZeile.Nummer == 0) return;
    String text = formatDateDefault(Daten.FehlerZeile.Zeit, env.host.regional()) + u" " +
                  Daten.FehlerZeile.AnzeigeText;
    Label& label = deref(Daten.ObjFehlerText);
    if (label.TextOff() != text) label.setTextOff(text);
  });
  g([&] { env.host.processMessages(); });
}

}  // namespace kw
