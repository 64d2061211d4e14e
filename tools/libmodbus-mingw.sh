#!/usr/bin/env bash
# Builds libmodbus-5.dll for a mingw-w64 triple from Debian's source package
# (tools/debian-source.sh, apt state under the output folder). A second run
# finds the DLL and does nothing.
# Usage: tools/libmodbus-mingw.sh TRIPLE OUTDIR
#   OUTDIR gets include/modbus/*.h, lib/libmodbus.dll.a, bin/libmodbus-5.dll
#   and share/COPYING.LESSER (the licence that travels with the DLL).
set -euo pipefail
triple=$1
out=$(realpath -m "$2")
if [ -f "$out/bin/libmodbus-5.dll" ] && [ -f "$out/lib/libmodbus.dll.a" ] && [ -f "$out/share/COPYING.LESSER" ]; then
  exit 0
fi
work=$out/work
rm -rf "$work"
"$(dirname "$0")/debian-source.sh" libmodbus "$work"

cd "$work/src/tree"
autoreconf --install >/dev/null 2>&1
./configure --host="$triple" --prefix="$out/prefix" --enable-shared --disable-static --without-documentation \
  >"$work/configure.log" 2>&1
make -j4 >"$work/make.log" 2>&1
make install >>"$work/make.log" 2>&1

mkdir -p "$out/include" "$out/lib" "$out/bin" "$out/share"
cp -r "$out/prefix/include/modbus" "$out/include/"
cp "$out/prefix/lib/libmodbus.dll.a" "$out/lib/"
cp "$out/prefix/bin/libmodbus-5.dll" "$out/bin/"
cp COPYING.LESSER "$out/share/COPYING.LESSER"
rm -rf "$work" "$out/prefix"
