#!/usr/bin/env bash
# The live view of kw_ocr.exe in a real terminal (tmux) under Wine, with the
# project's Modbus test server as its PLC: it draws, the help opens and
# closes, a key writes to the PLC, a prompt-line edit too long for its
# registers is refused, Ctrl-C ends with 130 and leaves the PLC in state 0;
# a console too small shows the one line with the size it needs.
set -u
. "$(dirname "$0")/tool_env.sh"
command -v tmux >/dev/null || { notok "tmux is not installed"; exit 1; }
command -v mbpoll >/dev/null || { notok "mbpoll is not installed"; exit 1; }
work="$KW_WINE_ROOT/live$KW_BITS"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
sock="kw_wine_tmux_$$"
server=""
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
}
trap cleanup EXIT

start_plc_server 240 || exit 1
# Waits up to 20 s for the PLC's value.
wait_value() {  # wait_value TYPE REF VALUE
  for _ in $(seq 100); do
    [ "$(plc_values -t "$1" -r "$2")" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
win plc-map --name M1 --machine 1 --base 100 >m1.map

t() { tmux -L "$sock" "$@"; }
screen() { t capture-pane -p -t "$1"; }
# Waits up to 20 s for the pane to show the text.
shows() {  # shows SESSION TEXT
  for _ in $(seq 200); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  screen "$1" | grep -v '^$' | tail -15
  return 1
}
start_session() {  # start_session NAME COLUMNS ROWS COMMAND...
  local name=$1 columns=$2 rows=$3
  shift 3
  t -f /dev/null new-session -d -s "$name" -x "$columns" -y "$rows" \
    "env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES' TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
  t send-keys -t "$name" "cd '$work' && ( '$WINE' '$EXE' $*; echo EXIT=\$? )" Enter
}

start_session kw 130 64 run --plc "modbus://127.0.0.1:$port" --plc-map m1.map
check "the view draws" shows kw "Simulated world"
check "  its link to the PLC" shows kw "PLC modbus://127.0.0.1:$port unit 1"
check "  the PLC's state register holds 3" wait_value 4 100 3
check "  in colour cells, not escape bytes" bash -c "! tmux -L '$sock' capture-pane -p -t kw | grep -q '\\[0m'"

t send-keys -t kw '?'
check "? opens the help" shows kw "any key closes this help"
check "  without Ctrl-Z, which does nothing on Windows" bash -c "! tmux -L '$sock' capture-pane -p -t kw | grep -q 'Ctrl-Z'"
t send-keys -t kw ' '
check "  a key closes it" shows kw "Simulated world"

# The flag is up only until the control's next tick takes the texts and
# clears it, too short a time for mbpoll to be sure to see it: what stays is
# the control's communication line, written once it has seen the flag.
t send-keys -t kw s
check "the key s sets the PLC's send flag (coil 100): the control sees it" shows kw "DataPLCtoVSX "
check "  and clears it again" wait_value 0 100 0

t send-keys -t kw e
check "e opens the prompt line" shows kw " edit>"
t send-keys -t kw 'text 1.2 "XXXXXXXXXXXXXXXXXXXXX"' Enter
check "  an edit too long for ten registers is refused" shows kw "PLC write of Ch-1.M1_T_OCR<.mM1_ocr_text1_12>"

t send-keys -t kw C-c
check "Ctrl-C ends the program with 130" shows kw "EXIT=130"
check "  and the PLC's state register holds 0" wait_value 4 100 0

# Without a terminal (--ticks), Ctrl-C still terminates the control, and the record says so.
rm -f "$work/OCR-M1_1.log" "$work/r.scn"
start_session rec 100 20 run --ticks 120 --record r.scn
check "a run with --ticks and --record reaches its start step" bash -c "for _ in \$(seq 200); do grep -qs '^S; ' '$work/OCR-M1_1.log' && exit 0; sleep 0.1; done; exit 1"
t send-keys -t rec C-c
check "  Ctrl-C ends it with 130" shows rec "EXIT=130"
check "  and its record ends with terminate and the PLC at 0" \
  bash -c "tr -d '\r' <'$work/r.scn' | grep -qx terminate && tr -d '\r' <'$work/r.scn' | grep -qx 'expect plc \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" i2:0'"

start_session small 60 20 run
check "a console too small shows the size it needs" shows small "kw_ocr needs "
t send-keys -t small q
check "  and q still quits (exit 0)" shows small "EXIT=0"
exit $fail
