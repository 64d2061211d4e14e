#include "control/names.h"

namespace kw {

String stationName(const String& MB, std::int16_t NR) { return MB + u"_OCR_" + decimal(NR); }

String templateVariableName(const String& station) { return station + u"\\OcrCodeTemplate"; }

String plcVariableName(const String& MB, StringView word, StringView suffix) {
  String name = u"Ch-1." + MB + u"_T_OCR<.m" + MB;
  name.append(word);
  name.append(suffix);
  name += u'>';
  return name;
}

String plcVariableName(const String& MB, StringView word, std::int16_t NR) {
  return plcVariableName(MB, word, decimal(NR));
}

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
