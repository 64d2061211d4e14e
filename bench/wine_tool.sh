#!/usr/bin/env bash
# kw_ocr.exe under Wine against the Linux kw_ocr built with the same
# optimisation flags, each goal coded here:
#  1. the scenario runner in three worlds, in interleaved pairs whose order
#     turns from pair to pair; each half is a run of TICKS ticks minus a run
#     of one, so that the start of the process (and of Wine) is not counted:
#     - connected: the station ready, a template; goal Wine/Linux <= 1.2;
#     - retry: the server cannot be reached, the retry every 300 ticks and
#       its countdown; goal Wine/Linux <= 1.2;
#     - bare: a bare Init (the failing check, an error line every 11 ticks),
#       whose cost is its log lines: against the same lines written by one
#       open, write and close each under Wine (bench/wine_line_floor.c, built
#       here with the program's compiler); goal <= 1.3.
#     The figure of each world is the median of its pairs' ratios.
#  2. the idle live view in tmux (130x64) under Wine: the CPU time over
#     SECONDS of kw_ocr.exe's process, from /proc/PID/schedstat, after a
#     warm-up of 5 s. Goal: below 1 % of one core. The console host and the
#     wineserver of this prefix are shown beside it.
# Usage: bench/wine_tool.sh KW_OCR_EXE LINUX_KW_OCR [PAIRS] [TICKS] [SECONDS]
# Exit code 0 when every goal holds, 1 when one is missed (each named), 2
# when a measurement could not be made.
set -uo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
pairs=${3:-7}
ticks=${4:-1000000}
seconds=${5:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$work/pfx} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
calc() { awk "BEGIN { print $* }"; }
die() { echo "$*" >&2; exit 2; }

# Equal flags: the build type and the compiler flags of the two build folders.
flags_of() {  # flags_of PROGRAM: "TYPE FLAGS" of the build folder above it
  local cache
  cache=$(dirname "$1")/../CMakeCache.txt
  [ -f "$cache" ] || return 1
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")
  printf '%s %s %s\n' "$type" "$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$cache")" \
    "$(sed -n "s/^CMAKE_CXX_FLAGS_${type^^}:[A-Z]*=//p" "$cache")"
}
exe_flags=$(flags_of "$exe") || die "no CMakeCache.txt above $exe"
linux_flags=$(flags_of "$linux") || die "no CMakeCache.txt above $linux"
[ "$exe_flags" = "$linux_flags" ] ||
  die "the two programs are built with other flags: Wine '$exe_flags', Linux '$linux_flags' (build the Linux one with the bench preset)"
echo "both built as: $exe_flags"

# The PE header's machine field: 0x8664 for 64-bit programs.
machine=$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(4096); o=struct.unpack_from("<I",d,0x3c)[0]; print(hex(struct.unpack_from("<H",d,o+4)[0]))' "$exe")
if [ "$machine" = 0x8664 ]; then
  wine=/usr/lib/wine/wine64 triple=x86_64-w64-mingw32
else
  wine=/usr/lib/wine/wine triple=i686-w64-mingw32
fi
cflags=$(sed -n 's/^CMAKE_C_FLAGS_RELEASE:[A-Z]*=//p' "$(dirname "$exe")/../CMakeCache.txt")
"$triple-gcc" ${cflags:--O3} -municode -static -o "$work/line_floor.exe" "$here/wine_line_floor.c" ||
  die "the line floor did not build"
sock="kw_wine_bench_$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mkdir -p lin-logs win-logs
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The worlds: WORLD.long.scn and WORLD.short.scn, a Linux and a Windows copy
# where the log goes to a folder of ours (the bare world's, for the floor).
world() {  # world NAME SETUP
  local name=$1 setup=$2
  printf '%stick %s\n' "$setup" "$ticks" >"$name.long.scn"
  printf '%stick 1\n' "$setup" >"$name.short.scn"
}
world connected 'ini TimerNewConnection "0"
station status 1
server set "M1_OCR_1\\OcrCodeTemplate" array "a\r\nb" "c"
init 1 1 "M1"
'
world retry 'station status 1
fail create-server
init 1 1 "M1"
'
# The bare world keeps its whole log (no reduction), so that the floor writes the same lines.
bare_setup() { printf 'ini LogfilePath "%s"\nini LogfileSize "32767"\ninit 1 1 "M1"\n' "${1//\\/\\\\}"; }
world bare-lin "$(bare_setup "$work/lin-logs")
"
world bare-win "$(bare_setup "$(winpath "$work/win-logs")")
"

now() { date +%s.%N; }
timed() {  # timed COMMAND...: wall seconds of one run that must pass
  local s e
  s=$(now)
  "$@" >run.out 2>run.err || { echo "failed: $*" >&2; cat run.out run.err >&2; return 2; }
  e=$(now)
  calc "$e - $s"
}
# The prefix, made once; its first start goes on in the background until wineserver ends.
"$wine" "$exe" --version >/dev/null 2>&1
wineserver -w
# One server for every run: a program that starts while the last one's
# server is going away loses its connection to it.
wineserver -p

log=OCR-M1_1.log
# Seconds of the long run minus the short one.
lin_half() { # lin_half WORLD
  local long short
  rm -f lin-logs/*
  long=$(timed "$linux" scenario "$1.long.scn") && short=$(timed "$linux" scenario "$1.short.scn") || return 2
  calc "$long - $short"
}
win_half() { # win_half WORLD
  local long short
  rm -f win-logs/*
  long=$(timed "$wine" "$exe" scenario "$1.long.scn") || return 2
  [ "$1" = bare-win ] && cp "win-logs/$log" bare.lines
  rm -f win-logs/*
  short=$(timed "$wine" "$exe" scenario "$1.short.scn") || return 2
  [ "$1" = bare-win ] && cp "win-logs/$log" bare.short-lines
  calc "$long - $short"
}
floor_half() {  # the bare world's lines of the long run minus those of the short one
  local long short n_long n_short
  n_long=$(grep -c '' bare.lines) n_short=$(grep -c '' bare.short-lines)
  rm -f win-logs/floor.log
  long=$(timed "$wine" line_floor.exe bare.lines "$(winpath "$work/win-logs/floor.log")" "$n_long") || return 2
  cmp -s bare.lines win-logs/floor.log || { echo "the floor wrote other lines than the world" >&2; return 2; }
  rm -f win-logs/floor.log
  short=$(timed "$wine" line_floor.exe bare.lines "$(winpath "$work/win-logs/floor.log")" "$n_short") || return 2
  calc "$long - $short"
}
# One untimed run of the bare world gives the floor its lines.
win_half bare-win >/dev/null || exit 2
echo "bare world: $(grep -c '' bare.lines) log lines in $ticks ticks, $(grep -c '' bare.short-lines) in one"

declare -A ratio_list lin_list win_list
add() { ratio_list[$1]+="$2 "; }
for i in $(seq "$pairs"); do
  # The order of the halves turns from pair to pair.
  if [ $((i % 2)) = 1 ]; then
    l=$(lin_half connected) && w=$(win_half connected) || exit 2
    w2=$(win_half retry) && l2=$(lin_half retry) || exit 2
    f=$(floor_half) && b=$(win_half bare-win) && bl=$(lin_half bare-lin) || exit 2
  else
    w=$(win_half connected) && l=$(lin_half connected) || exit 2
    l2=$(lin_half retry) && w2=$(win_half retry) || exit 2
    bl=$(lin_half bare-lin) && b=$(win_half bare-win) && f=$(floor_half) || exit 2
  fi
  add connected "$(calc "$w / $l")"
  add retry "$(calc "$w2 / $l2")"
  add bare "$(calc "$b / $f")"
  add bare-linux "$(calc "$b / $bl")"
  lin_list[connected]+="$(calc "$l * 1000000 / $ticks") " win_list[connected]+="$(calc "$w * 1000000 / $ticks") "
  lin_list[retry]+="$(calc "$l2 * 1000000 / $ticks") " win_list[retry]+="$(calc "$w2 * 1000000 / $ticks") "
  lin_list[bare]+="$(calc "$f * 1000000 / $ticks") " win_list[bare]+="$(calc "$b * 1000000 / $ticks") "
  lin_list[bare-linux]+="$(calc "$bl * 1000000 / $ticks") "
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
lowest() { printf '%s\n' "$@" | sort -g | head -1; }
highest() { printf '%s\n' "$@" | sort -g | tail -1; }
missed=()
report() {  # report WORLD WHAT_AGAINST GOAL: one line, and the goal's verdict
  local r
  # shellcheck disable=SC2086
  r=$(median ${ratio_list[$1]})
  # shellcheck disable=SC2086
  printf '%s: Wine %.3f ms, %s %.3f ms per 1000 ticks (medians); ratio %.2f (pairs %.2f to %.2f)' "$1" \
    "$(median ${win_list[${4:-$1}]})" "$2" "$(median ${lin_list[$1]})" "$r" \
    "$(lowest ${ratio_list[$1]})" "$(highest ${ratio_list[$1]})"
  if [ -z "$3" ]; then echo " (a figure)"; return; fi
  if awk -v r="$r" -v g="$3" 'BEGIN {exit !(r <= g)}'; then
    echo ", goal <= $3: holds"
  else
    echo ", goal <= $3: MISSED"
    missed+=("$1: ratio $r, goal <= $3")
  fi
}
echo "$pairs pairs of $ticks ticks:"
report connected Linux 1.2
report retry Linux 1.2
report bare "the lines' floor" 1.3
report bare-linux Linux "" bare

tmux -L "$sock" -f /dev/null new-session -d -s idle -x 130 -y 64 \
  "cd $work && exec env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all $wine $exe run"
sleep 5
# The pane's process is the one the loader became: kw_ocr.exe. The console
# host and the server are the processes of this prefix (their environment
# names it), not the newest of their name on the machine.
kw=$(tmux -L "$sock" display-message -p -t idle '#{pane_pid}')
of_prefix() {  # of_prefix PATTERN: the processes of that command line in this prefix
  local p
  for p in $(pgrep -f -- "$1"); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
}
conhost=$(of_prefix 'conhost.exe' | head -1)
server=$(of_prefix 'wineserver' | head -1)
[ -n "$kw" ] && [ -r "/proc/$kw/schedstat" ] || die "kw_ocr.exe run did not start"
[ -n "$conhost" ] || die "no console host of this prefix"
[ -n "$server" ] || die "no wineserver of this prefix"
cpu() { awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null || echo 0; }
b_kw=$(cpu "$kw") b_con=$(cpu "$conhost") b_srv=$(cpu "$server")
start=$(now)
sleep "$seconds"
a_kw=$(cpu "$kw") a_con=$(cpu "$conhost") a_srv=$(cpu "$server")
wall=$(calc "$(now) - $start")
share() { calc "100 * ($1 - $2) / 1000000000 / $wall"; }
kw_share=$(share "$a_kw" "$b_kw")
printf 'idle live view under Wine, %d s: kw_ocr.exe (process %s) %.3f %% of one core; conhost.exe (%s) %.3f %%, wineserver (%s) %.3f %%' \
  "$seconds" "$kw" "$kw_share" "$conhost" "$(share "$a_con" "$b_con")" "$server" "$(share "$a_srv" "$b_srv")"
if awk -v r="$kw_share" 'BEGIN {exit !(r < 1)}'; then
  echo ", goal < 1 %: holds"
else
  echo ", goal < 1 %: MISSED"
  missed+=("idle live view: $kw_share % of one core, goal < 1 %")
fi
for m in "${missed[@]}"; do echo "goal missed: $m" >&2; done
[ ${#missed[@]} = 0 ] || exit 1
