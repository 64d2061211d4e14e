#!/usr/bin/env bash
# Installs the built server and its companions into the test root, makes
# the fresh Wine prefix and registers every DLL with regsvr32.
# Usage: setup.sh <folder with the built DLLs and test programs>
set -u
. "$(dirname "$0")/env.sh"
built=$1
rm -rf "$BIN"
mkdir -p "$BIN"
cp "$built"/*.ocx "$built"/*.dll "$built"/*.exe "$BIN"/
cp "$(dirname "$0")"/*.vbs "$BIN"/
wineboot -i >/dev/null 2>&1
check "a fresh Wine prefix is made" test -d "$WINEPREFIX/drive_c/windows/system32"
# The registry as it was before anything of ours was registered.
mkdir -p "$KW_WINE_ROOT/registration"
check "the classes branch of the fresh prefix is exported" export_classes "$KW_WINE_ROOT/registration/pristine"
for s in $SERVERS; do
  check "regsvr32 registers $s" register "$s"
done
exit $fail
