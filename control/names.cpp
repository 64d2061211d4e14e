/*
 * Builds server, PLC and disk names by plain concatenation, without checking for an empty machine
 * name. Only the log file name has its machine part cleaned; the others carry it unchanged.
 */
#include "control/names.h"

namespace kw {

String stationName(const String& MB, std::int16_t NR) { return MB + u"_OCR_" + decimal(NR); }

String templateVariableName(const String& station) { return station + u"\\OcrCodeTemplate"; }

String plcVariableName(const String& MB, StringView word, StringView suffix) {
  // One allocation: the name is made in several places in every pass.
  constexpr StringView head = u"Ch-1.", middle = u"_T_OCR<.m";
  String name;
  // The final 1 is the closing bracket. M1, _ocr_zustand and 1 need 5 + 9 + 4 + 12 + 1 + 1 = 32
  // characters.
  name.reserve(head.size() + middle.size() + 2 * MB.size() + word.size() + suffix.size() + 1);
  name.append(head).append(MB).append(middle).append(MB);
  name.append(word);
  name.append(suffix);
  name += u'>';
  return name;
}

String plcVariableName(const String& MB, StringView word, std::int16_t NR) {
  return plcVariableName(MB, word, decimal(NR));
}

// Replaces one character by one, so the length stays, but different names can meet: A/B and A:B
// both become A_B.
String fileNamePart(StringView MB) {
  String part(MB);
  for (char16_t& c : part) {
    switch (c) {
      case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        c = u'_';
        break;
      default:
        if (c < 0x20 || c == 0x7F) c = u'_';
    }
  }
  return part;
}

String logFileName(const String& folder, const String& prefix, const String& MB, std::int16_t NR) {
  return folder + u"\\" + prefix + u"-" + fileNamePart(MB) + u"_" + decimal(NR) + u".log";
}

String reportTitle(std::int16_t NR) { return u"Koppelwerk - OCR " + decimal(NR); }

}  // namespace kw
