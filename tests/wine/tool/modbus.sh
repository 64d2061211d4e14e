#!/usr/bin/env bash
# kw_ocr.exe with a real PLC: the project's Modbus test server on 127.0.0.1
# (a free port, stopped by its process id), libmodbus-5.dll beside the
# program. The control reaches state 3 in the PLC's register, serves a read
# request, and leaves state 0; a refused port is reported as refused.
set -u
. "$(dirname "$0")/tool_env.sh"
work="$KW_WINE_ROOT/modbus$KW_BITS"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
command -v mbpoll >/dev/null || { notok "mbpoll is not installed"; exit 1; }
server=""
watcher=""
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
}
trap cleanup EXIT
start_plc_server 120 || exit 1
# A write: the values follow the address.
mb_write() {  # mb_write TYPE REF VALUE
  timeout 10 mbpoll -m tcp -0 -a 1 -p "$port" -1 -t "$1" -r "$2" 127.0.0.1 "$3" >/dev/null 2>&1
}

win plc-map --name M1 --machine 1 --base 100 >m1.map
check "plc-map wrote the map" grep -q '^Ch-1.M1_T_OCR<.mM1_ocr_zustand1> = hr 100 int16' m1.map
mb_write 0 101 1
check "the PLC asks for a read (coil 101)" [ "$(plc_values -t 0 -r 101)" = 1 ]

# The PLC's side watches its state register while the control runs.
(
  for _ in $(seq 150); do
    [ "$(plc_values -t 4 -r 100)" = 3 ] && { echo seen >state3; exit 0; }
    sleep 0.1
  done
) &
watcher=$!
win run --plc "modbus://127.0.0.1:$port" --plc-map m1.map --ticks 4 >run.out 2>run.err
rc=$?
wait "$watcher"
watcher=""
check "run --plc ends with 0 (exit $rc)" [ "$rc" = 0 ]
check "  the state register held 3 while it ran" test -f state3
check "  the panel shows the link" grep -q "PLC modbus://127.0.0.1:$port unit 1" run.out
check "  and a request that was answered" grep -q "connected, last request " run.out
check "  the read request is served (coil 101 cleared)" [ "$(plc_values -t 0 -r 101)" = 0 ]
# "KW 4711", two characters to a register, the first in the high byte.
check "  the first text is in its registers" [ "$(plc_values -t 4 -r 101 -c 4 | tr '\n' ' ')" = "19287 8244 14129 12544 " ]
check "  and the control left state 0" [ "$(plc_values -t 4 -r 100)" = 0 ]

# The server's port, closed: Winsock refuses at once, libmodbus only times out.
kill "$server"
wait "$server" 2>/dev/null
server=""
win run --plc "modbus://127.0.0.1:$port" --plc-map m1.map --plc-timeout 500 --ticks 2 >refused.out 2>refused.err
# The panel wraps the line after the address.
check "a closed port is reported as refused" grep -q "cannot connect to 127.0.0.1:$port:" refused.out
check "  in the words of a refusal" grep -q "  Connection refused; next attempt in" refused.out

win run --plc modbus://no-such-plc.invalid --plc-map m1.map --ticks 1 >unresolved.out 2>unresolved.err
echo "# $(grep -o '[^|]*; next attempt in [^,]*' unresolved.out | head -1)"
check "a name that does not resolve is said so" grep -q "not connected: cannot resolve no-such-plc.invalid:" unresolved.out
check "  in the system's words, ended before the semicolon without a full stop or a line break" \
  grep -q "[A-Za-z]; next attempt in" unresolved.out
exit $fail
