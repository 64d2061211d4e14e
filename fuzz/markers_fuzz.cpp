// The message lines on arbitrary texts: the "$$$" markers, the one-entry key
// cache, the display text and the log line each call hands on, checked
// against a model of the rules built here from scratch.
#include <string>

#include "control/surface.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/memory_world.h"
#include "messages/message_lines.h"

namespace {

using kw::String;

struct LineModel {
  String schluessel, schluesselAlt, indexText;
};

// What one call must show, and how the cache must move.
String expectedDisplay(const String& text, bool reLookup, LineModel& m) {
  const String marker = u"$$$";
  auto p1 = text.find(marker);
  auto p2 = p1 == String::npos ? String::npos : text.find(marker, p1 + 3);
  if (p1 == String::npos || p2 == String::npos) return text;
  String key = text.substr(p1 + 3, p2 - p1 - 3);
  m.schluessel = key;
  if (key != m.schluesselAlt || reLookup) {
    m.indexText = key.find(u'@') != String::npos ? kw::fuzz::kitText(key) : key;
    m.schluesselAlt = key;
  }
  return text.substr(0, p1) + m.indexText + text.substr(p2 + 3);
}

// The text part of a log line: a leading "hh:mm:ss " is dropped, and a line
// break inside the text becomes a blank so that the text stays one line.
String loggedText(const String& text) {
  String out = text;
  if (text.size() >= 6 && text[2] == u':' && text[5] == u':') out = text.size() > 9 ? text.substr(9) : String();
  for (char16_t& c : out)
    if (c == u'\r' || c == u'\n') c = u' ';
  return out;
}

String fromUtf16Bytes(const std::string& bytes) {
  String out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return out;
}

}  // namespace

KW_FUZZ_TARGET(markers) {
  kw::fuzz::Input in(data, size);
  kw::fuzz::World w;
  kw::Surface surface;
  auto& d = w.daten;
  const std::uint8_t setup = in.byte();
  d.LogfileLevel = static_cast<std::int16_t>(setup % 3);
  d.LogfileSize = 100;
  d.LogDatei = u"C:\\kw\\OCR-M1_1.log";
  if (setup & 0x80) d.ObjCommandLogFile = &surface.CommandLogFile;
  LineModel komm, fehler;
  const String ort = u"OCR.Fuzz";

  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const bool errorLine = op & 1;
    const bool reLookup = op & 2;
    const std::int16_t logLevel = static_cast<std::int16_t>(((op >> 2) & 3) - 1);
    const std::int16_t nummer = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()) * 257);
    const std::string raw = in.field();
    const String text = (op & 16) ? fromUtf16Bytes(raw) : kw::fuzz::latin1(raw);
    const double zeit = 0.25;
    const std::string logBefore = w.host.files[d.LogDatei];

    String shown;
    bool logged = logLevel >= 0 && logLevel <= d.LogfileLevel;
    if (errorLine) {
      kw::SetzeFehlerZeile(text, zeit, nummer, logLevel, reLookup ? kw::kTrue : kw::kFalse, d, ort, w.selector);
      shown = u"#" + kw::decimal(nummer) + u": " + expectedDisplay(text, reLookup, fehler);
      KW_FUZZ_CHECK(d.FehlerZeile.Nummer == nummer);
      KW_FUZZ_CHECK(d.FehlerZeile.Rohtext == text);
      KW_FUZZ_CHECK(d.FehlerZeile.Zeit == zeit);
      KW_FUZZ_CHECK(d.FehlerZeile.AnzeigeText == shown);
      KW_FUZZ_CHECK(d.FehlerZeile.Schluessel == fehler.schluessel);
      KW_FUZZ_CHECK(d.FehlerZeile.SchluesselAlt == fehler.schluesselAlt);
      KW_FUZZ_CHECK(d.FehlerZeile.IndexText == fehler.indexText);
      if (d.ObjCommandLogFile && logged) KW_FUZZ_CHECK(surface.CommandLogFile.BackColor() == 255);
    } else {
      kw::SetzeKommZeile(text, zeit, logLevel, reLookup ? kw::kTrue : kw::kFalse, d, ort, w.selector);
      shown = expectedDisplay(text, reLookup, komm);
      KW_FUZZ_CHECK(d.KommZeile.Rohtext == text);
      KW_FUZZ_CHECK(d.KommZeile.AnzeigeText == shown);
      KW_FUZZ_CHECK(d.KommZeile.Schluessel == komm.schluessel);
      KW_FUZZ_CHECK(d.KommZeile.SchluesselAlt == komm.schluesselAlt);
      KW_FUZZ_CHECK(d.KommZeile.IndexText == komm.indexText);
      logged = logged && d.LogfileLevel >= 1;  // the writer's own rule: K lines carry level 1
    }
    // The kit is reachable, so nothing may have been reported.
    KW_FUZZ_CHECK(w.reports() == 0);
    const std::string logAfter = w.host.files[d.LogDatei];
    if (logged) {
      String line = String(errorLine ? u"E" : u"K") + u"; 02:03:2024; 14:03:22; " + loggedText(shown) + u"\r\n";
      KW_FUZZ_CHECK(logAfter == logBefore + w.host.toCodePage(line));
    } else {
      KW_FUZZ_CHECK(logAfter == logBefore);
    }
  }
  return 0;
}
