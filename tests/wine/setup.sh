#!/usr/bin/env bash
# Installs one build (KW_BITS) of the server and its companions into the
# test root, makes the Wine prefix when it is not there yet and registers
# every DLL with this bitness's regsvr32.
# Usage: setup.sh <folder with the built DLLs and test programs>
set -u
. "$(dirname "$0")/env.sh"
built=$1
rm -rf "$BIN"
mkdir -p "$BIN"
cp "$built"/*.ocx "$built"/*.dll "$built"/*.exe "$BIN"/
cp "$(dirname "$0")"/*.vbs "$BIN"/
registry="$KW_WINE_ROOT/registration"
mkdir -p "$registry"
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  new_prefix
  check "a fresh Wine prefix is made" test -d "$WINEPREFIX/drive_c/windows/system32"
  check "the classes branches of the fresh prefix are exported" export_classes "$registry/fresh"
fi
if [ "$KW_BITS" = 32 ]; then
  check "the prefix runs 32-bit programs (WoW64; Debian's wine32:i386)" test -d "$WINEPREFIX/drive_c/windows/syswow64"
fi
# The registry as it was before this build registered anything.
if [ -f "$registry/pristine$OTHER_BITS-machine.reg" ]; then
  check "the classes branches before registering the $KW_BITS-bit build are exported" \
    export_classes "$registry/pristine$KW_BITS"
else
  for f in machine user; do cp "$registry/fresh-$f.reg" "$registry/pristine$KW_BITS-$f.reg"; done
fi
for s in $SERVERS; do
  check "regsvr32 ($KW_BITS-bit) registers $s" register "$s"
done
exit $fail
