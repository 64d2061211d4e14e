/*
 * Builds the text of the help screen as one string, row by row, each ended by a newline. The key
 * table and the number legend are fixed text, while the edit forms come from the prompt's own
 * list. The live view shows the result in place of the whole view, so a longer or wider text
 * raises the terminal size it asks for.
 */
#include "host/help.h"

#include "host/prompt.h"

namespace kw::live {

std::string helpScreen() {
  std::string s;
  // The closing key is used up: r pressed here does not click Reset. Ctrl-C and Ctrl-Z are handled
  // before that and keep their effect.
  s += " kw_ocr run: keys (any key closes this help)\n";
  s += "\n";
  // These rows are kept by hand: a key changed in Live::command or Live::key must be changed here
  // too.
  s += "  r         click Reset                 l   click the level button (0, 1, 2)\n";
  s += "  f         click the log-file button   t   click the test button (with TestModeActive)\n";
  s += "  0 ... 9   the station's status        p   the PLC raises its read request\n";
  s += "  s         the PLC offers six texts and sets its send flag\n";
  s += "  g         language German <-> English x   the server fails to create its objects / works\n";
  s += "  e or :    edit the world on the prompt line (Enter applies, Esc cancels)\n";
  s += "  v         the log and trace pane on / off; PgUp and PgDn scroll it\n";
  s += "  c         with --plc: the PLC link tries again now, without waiting for its next attempt\n";
  s += "  ?         this help                   q   quit (the control is terminated: PLC state 0)\n";
#ifdef _WIN32
  // Windows has no job control: Ctrl-Z does nothing there.
  s += "  Ctrl-C    quit with exit code 130 (so does closing the console window)\n";
#else
  s += "  Ctrl-C    quit with exit code 130     Ctrl-Z  suspend (fg brings the view back)\n";
#endif
  s += "  Other keys, function and arrow keys do nothing.\n";
  s += "\n";
  s += " Edits on the prompt line\n";
  std::string forms = editForms();
  std::size_t at = 0;
  // Indents each form by two spaces. With "ab\ncd\n", at goes 0, 3, 6 and the loop ends at the
  // size. The last form needs its newline too: without it find gives npos, and nl + 1 wraps to 0.
  while (at < forms.size()) {
    std::size_t nl = forms.find('\n', at);
    s += "  " + forms.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  s += "\n";
  s += " step (Schritt)      10 start wait, 20 connecting, 30 data exchange,\n";
  s += "                     40 waiting to ask the station again\n";
  s += " Zustand             the control's own state (left panel): 0 start wait, 1 connected,\n";
  s += "                     2 connecting, 3 connection or station status failed, 4 the station\n";
  s += "                     reports a status other than 1, 5 a data transfer failed\n";
  s += " PLC state           what the control writes from it to the PLC's state variable (right):\n";
  s += "                     0 not started (or terminated), 1 connecting, 2 connected, station not yet\n";
  s += "                     ready, 3 connected and station ready, 4 connection failed or status\n";
  s += "                     unreadable, 5 data transfer failed, 50 + N the station reports status N\n";
  // The errors are the 50 + N from above: status 2 gives 52, status 4 gives 54.
  s += " station status      0 not ready, 1 ready, 2-4 faults (errors 52-54)\n";
  s += " indicator           black not started, green connected, yellow connecting, dark red error\n";
  s += " send flag and       the control takes only -1 (true) and 0 (false): a warning line names\n";
  s += " read request        any other value, which the control ignores (docs/plc.md)\n";
  s += "\n";
  s += " kw_ocr run --plc modbus://HOST[:PORT] --plc-map FILE puts a real PLC behind the simulated\n";
  s += " server (docs/plc.md); kw_ocr plc-map prints a map to start from.\n";
  return s;
}

}  // namespace kw::live
