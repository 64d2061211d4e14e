#!/usr/bin/env bash
# kw_ocr run in a real terminal (tmux): the health line with a failed log
# write, the help screen, the pane and its scrolling, an edit of a PLC text, function keys that
# change nothing, a handshake value the control ignores, Ctrl-Z and fg, a terminal too small, Ctrl-C
# with 130.
# Usage: tmux_session.sh KW_OCR [CAPTURE_FOLDER]; the captures of the panes
# are left in CAPTURE_FOLDER when it is given.
set -euo pipefail
kw="$1"
captures="${2:-}"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

work="$(mktemp -d)"
sock="kw_tmux_$$"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    # The shell and kw_ocr may still write into the folder while they go.
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  t kill-server 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

t() { tmux -L "$sock" "$@"; }
screen() { t capture-pane -p -t kw; }
# Waits up to 10 s for the pane to show the text.
wait_for() {
  for _ in $(seq 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAILED: the pane never showed: $1"
  screen
  exit 1
}
keep() { if [ -n "$captures" ]; then screen >"$captures/$1.txt"; fi; }

# A log folder that does not exist: the health line must say so.
printf '[General]\r\nLogfilePath=%s/missing\r\nTimerTestConnection=2\r\n' "$work" >"$work/KW_OCR.ini"

t -f /dev/null new-session -d -s kw -x 130 -y 64 "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i"
server_pid="$(t display-message -p -t kw '#{pid}')"
t send-keys -t kw "cd $work && ( $kw run; echo EXIT=\$? )" Enter
wait_for "Simulated world"
wait_for "state          i2:3"
wait_for "last log write: FAILED (No such file or directory)"
keep health

t send-keys -t kw '?'
wait_for "40 waiting to ask the station again"
wait_for "50 + N the station reports status N"
wait_for "Zustand             the control's own state"
wait_for "kw_ocr run --plc modbus://HOST[:PORT] --plc-map FILE"
keep help
t send-keys -t kw ' '
wait_for "Simulated world"

t send-keys -t kw v
wait_for "outside calls, newest last"
wait_for 'ErrorStatus "M1_OCR_1" i2:12 -> i2:1'
# The log's folder is gone: its part of the pane says so rather than "none yet".
wait_for "-- log (the folder $work/missing is missing)"
wait_for "-- error reports (none yet)"
keep pane
t send-keys -t kw PPage
wait_for "outside calls, scrolled back"
t send-keys -t kw NPage NPage NPage NPage
wait_for "outside calls, newest last"

t send-keys -t kw e
t send-keys -t kw -l 'text 1.2 "Hallo Welt"'
wait_for 'edit> text 1.2 "Hallo Welt"'
keep edit
t send-keys -t kw Enter
wait_for "text 1.2       Hallo Welt"
keep edited

# An INT handshake word's 1: the warning line names the flag.
t send-keys -t kw e
t send-keys -t kw -l 'send i2:1'
t send-keys -t kw Enter
wait_for " warning: Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:1 is neither true nor false"
keep warning
t send-keys -t kw e
t send-keys -t kw -l 'send false'
t send-keys -t kw Enter
wait_for "send flag      false"

# F5, Home and Delete are no digits: the station stays ready.
t send-keys -t kw F5 Home DC End
# Keys are taken in order: once the help after them is up, they were read.
t send-keys -t kw '?'
wait_for "any key closes this help"
t send-keys -t kw ' '
wait_for "status 1 (ready)"

t send-keys -t kw C-z
wait_for "Stopped"
t send-keys -t kw "fg" Enter
wait_for "Simulated world"

t resize-window -t kw -x 40 -y 12
wait_for "kw_ocr needs 120x"
keep small
t resize-window -t kw -x 130 -y 64
wait_for "Simulated world"

t send-keys -t kw C-c
wait_for "EXIT=130"
keep end
echo "tmux session: every step showed as expected"
