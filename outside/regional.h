#pragma once
// The system's regional settings as far as the control's texts depend on them,
// and the default conversions of OLE dates and numbers to text.
#include "outside/text.h"

namespace kw {

struct RegionalSettings {
  // Windows picture formats: d dd M MM yy yyyy for dates, H HH h hh m mm s ss
  // tt for times; any other character is copied.
  String shortDate = u"dd.MM.yyyy";
  String timeFormat = u"HH:mm:ss";
  char16_t dateSeparator = u'.';
  char16_t timeSeparator = u':';
  char16_t decimalSeparator = u',';

  // One shared object: every conversion without settings of its own takes
  // these, and a copy each time cost two allocations.
  static const RegionalSettings& german() {
    static const RegionalSettings settings;
    return settings;
  }
  static RegionalSettings english() {
    return {u"MM/dd/yyyy", u"h:mm:ss tt", u'/', u':', u'.'};
  }
};

// Calendar parts of an OLE date (days since 30.12.1899, fraction = time).
struct DateParts {
  int year, month, day, hour, minute, second;
};
DateParts splitDate(double oleDate);
double makeDate(int year, int month, int day, int hour, int minute, int second);

// Date or time in a picture format of the settings.
String formatPicture(double oleDate, StringView picture);
String formatShortDate(double oleDate, const RegionalSettings& rs);
String formatTime(double oleDate, const RegionalSettings& rs);
// The default date-to-text conversion: the date alone when there is no time,
// the time alone when there is no date, both otherwise.
String formatDateDefault(double oleDate, const RegionalSettings& rs);
// The default number-to-text conversion of a double: up to 15 significant
// digits, the locale's decimal separator.
String formatNumber(double value, const RegionalSettings& rs);

}  // namespace kw
