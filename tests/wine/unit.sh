#!/usr/bin/env bash
# CTest's emulator for the Windows unit-test programs: runs one under Wine in
# a prefix that no other test uses at the same time.
#   unit.sh 32|64 PROGRAM ARGS...
# With KW_WINE_ROOT (tests/wine/run.sh) the prefix is the first free one of
# KW_WINE_JOBS slots, $KW_WINE_ROOT/unitBITS-ID, held by a lock for the test's
# time (CTest runs at most that many at once, so one is always free), made at
# its first use (prefix.sh) and kept with a persistent server for the next
# test of the slot; run.sh ends the servers. Otherwise a fresh prefix in a
# temporary folder, removed afterwards.
set -u
bits=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Debian's wine script would choose the 32-bit loader for both once wine32 is there.
loader=/usr/lib/wine/wine
[ "$bits" = 64 ] && loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v "wine$([ "$bits" = 64 ] && echo 64)" || command -v wine)

temp=""
slot=""
if [ -n "${KW_WINE_ROOT:-}" ]; then
  slots=${KW_WINE_JOBS:-4}
  for id in $(seq 0 $((slots - 1))); do
    exec 9>"$KW_WINE_ROOT/unit$bits-$id.lock"
    if flock -n 9; then
      slot=$id
      break
    fi
  done
  # A slot of a test that is ending: wait for that one.
  if [ -z "$slot" ]; then
    id=$(($$ % slots))
    exec 9>"$KW_WINE_ROOT/unit$bits-$id.lock"
    flock -w 600 9 && slot=$id
  fi
fi
if [ -n "$slot" ]; then
  export WINEPREFIX=$KW_WINE_ROOT/unit$bits-$slot
  if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    . "$(dirname "$0")/prefix.sh"
    # The lock is this script's alone: no server or program of Wine inherits it.
    new_prefix persistent 9>&-
  fi
else
  temp=$(mktemp -d "${TMPDIR:-/tmp}/kw-unit.XXXXXX")
  export WINEPREFIX=$temp/pfx
fi
"$loader" "$@" 9>&-
rc=$?
if [ -n "$temp" ]; then
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$temp"
fi
exit $rc
