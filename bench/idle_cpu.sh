#!/usr/bin/env bash
# The CPU time of an idle `kw_ocr run` in a real terminal (tmux, 130x64):
# after a warm-up, the time the process ran on a CPU over the given seconds,
# from /proc/PID/schedstat (nanoseconds; utime + stime of /proc/PID/stat
# count in steps of 10 ms, too coarse for an idle minute).
# Usage: bench/idle_cpu.sh KW_OCR [SECONDS] [pane]   ("pane" turns the log and trace pane on)
set -euo pipefail
# The program is started in an empty folder of its own: its path is made absolute first.
kw="$(realpath -e "$1")"
seconds="${2:-60}"
pane="${3:-}"
work="$(mktemp -d)"
sock="kw_idle_$$"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
t() { tmux -L "$sock" "$@"; }

t -f /dev/null new-session -d -s idle -x 130 -y 64 "cd $work && exec $kw run"
server_pid="$(t display-message -p -t idle '#{pid}')"
pid="$(t display-message -p -t idle '#{pane_pid}')"
sleep 3
if [ "$pane" = pane ]; then t send-keys -t idle v; fi
sleep 2
cpu() { awk '{print $1}' "/proc/$pid/schedstat"; }
# Bytes the process wrote (the terminal's share: the log is quiet at level 0).
written() { awk '/^wchar/ {print $2}' "/proc/$pid/io"; }
before="$(cpu)"
wbefore="$(written)"
start="$(date +%s.%N)"
sleep "$seconds"
after="$(cpu)"
wafter="$(written)"
end="$(date +%s.%N)"
awk -v a="$after" -v b="$before" -v wa="$wafter" -v wb="$wbefore" -v s="$start" -v e="$end" 'BEGIN {
  cpu = (a - b) / 1e9; wall = e - s;
  printf "cpu %.4f s in %.1f s wall: %.4f %% of one core; %.0f bytes written a second\n", cpu, wall,
         100 * cpu / wall, (wa - wb) / wall }'
