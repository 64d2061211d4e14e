/*
 * Converts OLE dates and doubles into text according to the given settings, and calendar parts
 * into OLE dates. The calendar work is plain day arithmetic: splitDate and makeDate shift between
 * the OLE day count and a count from 1970 by kOleEpoch. Text for dates flows through
 * formatPicture, which splits the date once and then walks the picture letter by letter.
 * formatDateDefault only chooses which pictures to apply, while formatNumber goes its own way
 * through printf.
 */
#include "outside/regional.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kw {
namespace {

// Days from 1.1.1970 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and needs no special case.
  y -= m <= 2;
  // Shifting negative years by 399 makes the truncating division round down, which keeps yoe
  // within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365; otherwise the last days of an era would land
  // in a later year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Works out to -25569: era 4 and day 109511 within it give 584388 + 109511 - 719468.
const long long kOleEpoch = daysFromCivil(1899, 12, 30);

// The width is a minimum: 7 at width 2 becomes 07, and longer numbers are not cut.
void pad(String& out, int value, int width) {
  String digits = decimal(value);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

}  // namespace

DateParts splitDate(double oleDate) {
  // OLE dates before 1899 count the fraction away from zero: -1.25 is 29.12.1899 06:00.
  double days = std::trunc(oleDate);
  double frac = std::fabs(oleDate - days);
  long long secs = std::llround(frac * 86400.0);
  // Rounding to whole seconds can reach a full day, which would show as hour 24. For example,
  // 1.999999 becomes day 2 at 00:00:00.
  if (secs >= 86400) {
    secs -= 86400;
    days += oleDate < 0 ? -1 : 1;
  }
  DateParts p{};
  civilFromDays(static_cast<long long>(days) + kOleEpoch, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>((secs / 60) % 60);
  p.second = static_cast<int>(secs % 60);
  return p;
}

// The time moves away from zero on days before the epoch, matching splitDate: 29.12.1899 06:00 is
// day -1 and gives -1.25, not -0.75.
double makeDate(int year, int month, int day, int hour, int minute, int second) {
  double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                                  static_cast<unsigned>(day)) - kOleEpoch);
  double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return days >= 0 ? days + frac : days - frac;
}

String formatPicture(double oleDate, StringView picture) {
  DateParts p = splitDate(oleDate);
  String out;
  std::size_t i = 0;
  // Counts the repeats of a letter and moves i past them. Each letter case must call it exactly
  // once, or the loop would stall or skip text.
  auto run = [&](char16_t c) {
    std::size_t n = 0;
    while (i + n < picture.size() && picture[i + n] == c) ++n;
    i += n;
    return static_cast<int>(n);
  };
  while (i < picture.size()) {
    char16_t c = picture[i];
    switch (c) {
      case u'd': pad(out, p.day, run(c) >= 2 ? 2 : 1); break;
      case u'M': pad(out, p.month, run(c) >= 2 ? 2 : 1); break;
      case u'y': {
        int n = run(c);
        // One or two letters give the year within the century, so 2005 becomes 05; longer runs
        // give four digits.
        if (n <= 2) pad(out, p.year % 100, 2); else pad(out, p.year, 4);
        break;
      }
      case u'H': pad(out, p.hour, run(c) >= 2 ? 2 : 1); break;
      case u'h': {
        // The 12-hour clock has no hour 0: both 0 and 12 show as 12, and 13 shows as 1.
        int h = p.hour % 12;
        pad(out, h == 0 ? 12 : h, run(c) >= 2 ? 2 : 1);
        break;
      }
      case u'm': pad(out, p.minute, run(c) >= 2 ? 2 : 1); break;
      case u's': pad(out, p.second, run(c) >= 2 ? 2 : 1); break;
      case u't': {
        int n = run(c);
        String ampm = p.hour < 12 ? u"AM" : u"PM";
        out += n >= 2 ? ampm : ampm.substr(0, 1);
        break;
      }
      default: out.push_back(c); ++i; break;
    }
  }
  return out;
}

String formatShortDate(double oleDate, const RegionalSettings& rs) { return formatPicture(oleDate, rs.shortDate); }
String formatTime(double oleDate, const RegionalSettings& rs) { return formatPicture(oleDate, rs.timeFormat); }

String formatDateDefault(double oleDate, const RegionalSettings& rs) {
  double days = std::trunc(oleDate);
  bool hasTime = oleDate != days;
  // Day 0 means that no date was given, so the value 0 itself reads as midnight, not as
  // 30.12.1899.
  if (days == 0) return formatTime(oleDate, rs);
  if (!hasTime) return formatShortDate(oleDate, rs);
  return formatShortDate(oleDate, rs) + u" " + formatTime(oleDate, rs);
}

String formatNumber(double value, const RegionalSettings& rs) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Inf" : u"Inf";
  char buf[64];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. The replacement below
  // looks for a point, so the C numeric locale must have one too.
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s = buf;
  // %G writes E+16; the classic form is E+16 as well, but without leading exponent zeros.
  auto e = s.find('E');
  // Turns 1E-05 into 1E-5; the sign stays, and at least one digit is kept.
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    char sign = exp[0];
    std::string digits = exp.substr(1);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    s = mant + "E" + sign + digits;
  }
  if (s == "-0") s = "0";
  String out;
  for (char c : s) out.push_back(c == '.' ? rs.decimalSeparator : static_cast<char16_t>(c));
  return out;
}

}  // namespace kw
