#!/usr/bin/env bash
# CTest's emulator for the Windows unit-test programs: runs one under Wine in
# a prefix that no other test uses at the same time.
#   unit.sh 32|64 PROGRAM ARGS...
# With a resource group wine_prefix from CTest (tests/wine/run.sh gives a
# resource file) and KW_WINE_ROOT, the prefix is that slot's, $KW_WINE_ROOT/unitBITS-ID,
# made at its first use (prefix.sh) and kept with a persistent server for the
# next test of the slot; run.sh ends the servers. Otherwise a fresh prefix in a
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

slot=${CTEST_RESOURCE_GROUP_0_WINE_PREFIX:-}  # id:ID,slots:1
temp=""
if [ -n "$slot" ] && [ -n "${KW_WINE_ROOT:-}" ]; then
  id=${slot#id:}
  id=${id%%,*}
  export WINEPREFIX=$KW_WINE_ROOT/unit$bits-$id
  if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    . "$(dirname "$0")/prefix.sh"
    new_prefix persistent
  fi
else
  temp=$(mktemp -d "${TMPDIR:-/tmp}/kw-unit.XXXXXX")
  export WINEPREFIX=$temp/pfx
fi
"$loader" "$@"
rc=$?
if [ -n "$temp" ]; then
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$temp"
fi
exit $rc
