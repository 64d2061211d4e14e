/*
 * Turns a Health record into the rows of text that the view shows, without keeping any state:
 * settings and log name, then the outcome of the last writes, then the page's addresses if there
 * are some.
 */
#include "host/health.h"

#include "system/system.h"

namespace kw::live {

namespace {

std::string outcome(const char* what, const WriteOutcome& w, bool ansi) {
  std::string text = std::string(what) + ": ";
  if (!w.attempted) return text + "none yet";
  if (w.ok) return text + "ok";
  // The colour codes wrap only the failure, so the words are the same with and without ansi.
  std::string failed = "FAILED (" + w.reason + ")";
  return text + (ansi ? "\x1b[1;97;41m" + failed + "\x1b[0m" : failed);
}

}  // namespace

std::string healthRows(const Health& h, bool ansi, int columns) {
  (void)columns;
  std::string settings = h.settings.empty() ? std::string("stand-in settings (no KW_OCR.ini here)") : h.settings;
  if (!h.settings.empty() && !h.encoding.empty()) settings += " (" + h.encoding + ")";
  std::string first = " settings " + settings + "   log " + (h.logFile.empty() ? std::string("(none yet)") : h.logFile);
  std::string second = " health   " + outcome("last log write", h.log, ansi) + "   " +
                       outcome("last INI write", h.ini, ansi);
  std::string rows = first + "\n" + second + "\n";
  if (!h.web.empty()) {
    rows += " web     ";
    for (const auto& url : h.web) rows += " " + url;
    rows += "\n";
  }
  return rows;
}

std::string folderProblem(const std::string& folder) { return os::folderProblem(folder); }

}  // namespace kw::live
