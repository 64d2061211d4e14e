#pragma once
// The progress texts of the two transfers: the stage a call has reached, as
// it goes into error reports and failure lines.
#include <cstdint>

#include "control/record.h"
#include "support/error_report.h"

namespace kw {

// Bezeichnung, LeseName and Dimension, blank-separated.
String progressTail(const ServerVariable& v);

// "DataVSXtoPLC read 'X' " and the tail, for the stages A, B and C.
String progressToPlc(char16_t stage, const ServerVariable& v);

// Stages D and E of the cutting: the stage text, then ":" e "#" rest "# "
// length " " l.
String progressCut(char16_t stage, const ServerVariable& v, std::int32_t e, StringView rest, std::int32_t l);

// "DataPLCtoVSX " Bezeichnung, when the PLC's send flag has been seen.
String progressFromPlcRequest(const ServerVariable& v);

// "DataPLCtoVSX write " and the tail.
String progressFromPlcWrite(const ServerVariable& v);

// The report guard of one transfer call: its reports carry the call's
// location text, a blank and the progress text reached so far.
class ProgressGuard : public Guard {
 public:
  ProgressGuard(Environment& env, const String& callerOrt, StringView procedure);
  const String& ort() const { return ort_; }
  const String& progress() const { return progress_; }
  void setProgress(String text);

 private:
  String ort_;
  String progress_;
};

// The present time of day in the system's time format, which the transfers'
// communication lines begin with.
String timeOfDayText(Environment& env);

}  // namespace kw
