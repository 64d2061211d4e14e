# Sourced by the tests of kw_ocr.exe: env.sh's prefix and loader, the
# program under test ($1, a Linux path) and the Linux program to compare with.
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
EXE=$(realpath "${1:?the path of kw_ocr.exe}")
: "${KW_LINUX_OCR:?KW_LINUX_OCR names the Linux kw_ocr to compare with}"
LINUX=$KW_LINUX_OCR
# One server for all the runs of the program: a run that starts while the
# last one's server is going away can lose its connection to it ("wine
# client error: recvmsg"). run.sh's cleanup ends it.
if [ ! -f "$WINEPREFIX.wineserver-kept" ]; then
  # The server of the tests before in this prefix goes first, a few seconds after its last program.
  timeout 30 wineserver -w
  # Detached, and holding none of the caller's output open; a prefix of the
  # test's own is made here with it.
  if [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    wineserver -p </dev/null >/dev/null 2>&1 && touch "$WINEPREFIX.wineserver-kept"
  else
    new_prefix persistent && touch "$WINEPREFIX.wineserver-kept"
  fi
fi
SOURCES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# The project's Modbus test server on a free port of 127.0.0.1 for at most
# LIMIT seconds, its output in the current folder: sets server (its process
# id, for the caller to stop) and port.
start_plc_server() {  # start_plc_server LIMIT
  /usr/bin/python3 "$SOURCES/tests/modbus/plc_server.py" --mode modbus --limit "$1" </dev/null >server.out 2>server.err &
  server=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^PORT //p' server.out)
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  notok "the test server did not start: $(cat server.err)"
  return 1
}
# The PLC's values that mbpoll reads, one a line: plc_values -t TYPE -r REF [-c COUNT]
plc_values() {
  timeout 10 mbpoll -m tcp -0 -a 1 -p "$port" -1 "$@" 127.0.0.1 2>/dev/null | sed -n 's/^\[[0-9]*\]:[[:space:]]*//p'
}

# The Windows program, its line ends made Linux's: win ARGS... (stdout,
# stderr and the exit code as the program's)
win() {
  local rc raw=${KW_WINE_ROOT}/win-raw.$$
  "$WINE" "$EXE" "$@" >"$raw.out" 2>"$raw.err"
  rc=$?
  tr -d '\r' <"$raw.out"
  tr -d '\r' <"$raw.err" >&2
  rm -f "$raw.out" "$raw.err"
  return $rc
}
