/*
 * Builds the stage texts of the two transfers and keeps the current one in a guard's location. The
 * text functions only join fields of the server variable; setProgress stores their result and
 * renews the location, so a later report names the stage reached last.
 */
#include "transfer/progress.h"

#include "messages/message_lines.h"

namespace kw {

String progressTail(const ServerVariable& v) {
  return v.Bezeichnung + u" " + v.LeseName + u" " + decimal(v.Dimension);
}

String progressToPlc(char16_t stage, const ServerVariable& v) {
  String text = u"DataVSXtoPLC read '";
  text += stage;
  text += u"' ";
  return text + progressTail(v);
}

String progressCut(char16_t stage, const ServerVariable& v, std::int32_t e, StringView rest, std::int32_t l) {
  // A rest of "b" with e 0 and l 2 adds ":0#b# 1 2" to the stage text.
  String text = progressToPlc(stage, v) + u":" + decimal(e) + u"#";
  text.append(rest);
  return text + u"# " + decimal(static_cast<std::int64_t>(rest.size())) + u" " + decimal(l);
}

String progressFromPlcRequest(const ServerVariable& v) { return u"DataPLCtoVSX " + v.Bezeichnung; }

String progressFromPlcWrite(const ServerVariable& v) { return u"DataPLCtoVSX write " + progressTail(v); }

String timeOfDayText(Environment& env) { return formatTime(timeOfDay(env), env.host.regional()); }

ProgressGuard::ProgressGuard(Environment& env, const String& callerOrt, StringView procedure) : Guard(env, u"") {
  (*this)([&] {
    ort_.reserve(callerOrt.size() + procedure.size());
    ort_.assign(callerOrt).append(procedure);
    setProgress(u"");
  });
}

// Taken by value, so a caller may pass a text built from progress() itself.
void ProgressGuard::setProgress(String text) {
  progress_ = std::move(text);
  setLocation(ort_, u" ", progress_);
}

}  // namespace kw
