#!/usr/bin/env bash
# The control's Win32 host on its own (win32_host_test.exe), under Wine's
# relay trace: its checks pass, the reduced copy of a log is flushed to
# disk between its write and its rename over the log, and a timer's stop
# that the same tick undoes costs no KillTimer.
set -u
. "$(dirname "$0")/env.sh"
work="$KW_WINE_ROOT/win32_host$KW_BITS"
rm -rf "$work"
mkdir -p "$work"
WINEDEBUG=+relay "$WINE" "$(winpath "$BIN/win32_host_test.exe")" "$(winpath "$work")" 2>"$work/relay.log"
check "the Win32 host passes its checks" test $? -eq 0
# From the copy's creation for writing to its rename: one FlushFileBuffers.
calls=$(grep -E 'Call KERNEL32\.(CreateFileW|FlushFileBuffers|MoveFileExW)\(' "$work/relay.log" |
  sed -n '/CreateFileW([^"]*L"[^"]*flush-marker\.log\.tmp"/,/MoveFileExW([^"]*L"[^"]*flush-marker\.log\.tmp"/p')
check "the trace shows the copy written and renamed" test "$(grep -c 'flush-marker\.log\.tmp' <<<"$calls")" -ge 2
check "the copy is flushed before its rename" grep -q 'FlushFileBuffers' <<<"$calls"
# A timer stopped and started again within each of its ticks: its stops
# cost no KillTimer (a round trip to Wine's server each); the one that stays
# stopped goes at its next tick.
timer_calls=$(sed -n '/OutputDebugStringW([^"]*L"timer passes begin"/,/OutputDebugStringW([^"]*L"timer passes end"/p' \
  "$work/relay.log" | grep -E 'Call user32\.(SetTimer|KillTimer)\(')
check "the timers' ticks are in the trace" test "$(grep -c 'SetTimer' <<<"$timer_calls")" -ge 6
check "a stop undone within the tick calls no KillTimer" test "$(grep -c 'KillTimer' <<<"$timer_calls")" -le 1
rm -rf "$work"
exit $fail
