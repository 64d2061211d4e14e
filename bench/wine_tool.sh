#!/usr/bin/env bash
# kw_ocr.exe under Wine against the Linux kw_ocr, two measurements with their goals:
#  1. the scenario runner per 1000 ticks, in interleaved pairs (Linux, then
#     Wine, on the same scenario); each half is a run of N ticks minus a run
#     of none, so that the start of the process (and of Wine) is not counted.
#     Goal: the median of the pairs' ratios at most 1.5.
#  2. the idle live view in tmux (130x64) under Wine: the CPU time over the
#     given seconds of kw_ocr.exe's process, from /proc/PID/schedstat, after
#     a warm-up of 5 s. Goal: below 1 % of one core. Wine's console host and
#     wineserver are shown beside it (they draw the console in the terminal).
# Usage: bench/wine_tool.sh KW_OCR_EXE LINUX_KW_OCR [PAIRS] [TICKS] [SECONDS]
# Exit code 0 when both goals hold.
set -uo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
pairs=${3:-7}
ticks=${4:-100000}
seconds=${5:-60}
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$work/pfx} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
calc() { awk "BEGIN { print $* }"; }
# The PE header's machine field: 0x8664 for 64-bit programs.
machine=$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(4096); o=struct.unpack_from("<I",d,0x3c)[0]; print(hex(struct.unpack_from("<H",d,o+4)[0]))' "$exe")
if [ "$machine" = 0x8664 ]; then wine=/usr/lib/wine/wine64; else wine=/usr/lib/wine/wine; fi
sock="kw_wine_bench_$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
setup='ini TimerNewConnection "0"
station status 1
server set "M1_OCR_1\\OcrCodeTemplate" array "a\r\nb" "c"
init 1 1 "M1"
'
printf '%stick %s\nexpect field Schritt 30\n' "$setup" "$ticks" >long.scn
printf '%stick 1\n' "$setup" >short.scn
now() { date +%s.%N; }
timed() {  # timed COMMAND...: wall seconds of one run that must pass
  local s e
  s=$(now)
  "$@" >run.out 2>run.err || { echo "failed: $*" >&2; cat run.out run.err >&2; exit 2; }
  e=$(now)
  calc "$e - $s"
}
# The prefix, made once; its first start goes on in the background until wineserver ends.
"$wine" "$exe" --version >/dev/null 2>&1
wineserver -w
# One server for every run: a program that starts while the last one's
# server is going away loses its connection to it.
wineserver -p
ratios=()
lin_ms=()
win_ms=()
half() {  # half COMMAND...: seconds of the long run minus the short one
  local long short
  long=$(timed "$@" long.scn) && short=$(timed "$@" short.scn) || exit 2
  calc "$long - $short"
}
for i in $(seq "$pairs"); do
  l=$(half "$linux" scenario) || exit 2
  w=$(half "$wine" "$exe" scenario) || exit 2
  lin_ms+=("$(calc "$l * 1000000 / $ticks")")
  win_ms+=("$(calc "$w * 1000000 / $ticks")")
  ratios+=("$(calc "$w / $l")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ratio=$(median "${ratios[@]}")
printf 'scenario runner, %d ticks, %d pairs: Linux %.3f ms, Wine %.3f ms per 1000 ticks (medians); ratio %.2f (range %.2f to %.2f), goal <= 1.5: %s\n' \
  "$ticks" "$pairs" "$(median "${lin_ms[@]}")" "$(median "${win_ms[@]}")" "$ratio" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)" \
  "$(awk -v r="$ratio" 'BEGIN {print (r <= 1.5) ? "holds" : "FAILS"}')"
runner_ok=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.5) ? 1 : 0}')

tmux -L "$sock" -f /dev/null new-session -d -s idle -x 130 -y 64 \
  "cd $work && exec env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all $wine $exe run"
sleep 5
# The Windows processes are Wine's loader processes: found by their command line.
pid_of() { pgrep -f -n -- "$1" | head -1; }
kw=$(pid_of "$exe run")
conhost=$(pid_of 'conhost.exe')
server=$(pgrep -n -x wineserver)
[ -n "$kw" ] || { echo "kw_ocr.exe run did not start"; exit 2; }
cpu() { [ -n "$1" ] && awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null || echo 0; }
b_kw=$(cpu "$kw"); b_con=$(cpu "$conhost"); b_srv=$(cpu "$server")
start=$(now)
sleep "$seconds"
a_kw=$(cpu "$kw"); a_con=$(cpu "$conhost"); a_srv=$(cpu "$server")
wall=$(calc "$(now) - $start")
share() { calc "100 * ($1 - $2) / 1000000000 / $wall"; }
kw_share=$(share "$a_kw" "$b_kw")
printf 'idle live view under Wine, %d s: kw_ocr.exe %.3f %% of one core, goal < 1 %%: %s; conhost.exe %.3f %%, wineserver %.3f %%\n' \
  "$seconds" "$kw_share" "$(awk -v r="$kw_share" 'BEGIN {print (r < 1) ? "holds" : "FAILS"}')" \
  "$(share "$a_con" "$b_con")" "$(share "$a_srv" "$b_srv")"
idle_ok=$(awk -v r="$kw_share" 'BEGIN {print (r < 1) ? 1 : 0}')
[ "$runner_ok" = 1 ] && [ "$idle_ok" = 1 ]
