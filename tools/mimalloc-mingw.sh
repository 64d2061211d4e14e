#!/usr/bin/env bash
# Builds mimalloc's static library with a mingw-w64 toolchain file from Debian's source
# package (tools/debian-source.sh, apt state under the output folder), for
# kw_ocr.exe's operator new and delete. A second run finds it and does nothing.
# Usage: tools/mimalloc-mingw.sh TOOLCHAIN OUTDIR
#   TOOLCHAIN: the project's win32/toolchain-mingw32.cmake or -mingw64.cmake,
#   the compilers and search paths that the program itself is built with.
#   OUTDIR gets include/mimalloc*.h, lib/libmimalloc-static.a and
#   share/LICENSE (the licence that travels with the program).
# The source gets tools/mimalloc-mingw-tls.patch: the default heap found
# through a Windows TLS slot, not mingw's emulated thread-local storage; a
# library built from another state of the patch is built again.
set -euo pipefail
toolchain=$(realpath "$1")
out=$(realpath -m "$2")
patch_file=$(dirname "$0")/mimalloc-mingw-tls.patch
stamp=$(sha256sum "$patch_file" | cut -d' ' -f1)
if [ -f "$out/lib/libmimalloc-static.a" ] && [ -f "$out/include/mimalloc.h" ] && [ -f "$out/share/LICENSE" ] &&
   [ "$(cat "$out/share/patch" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi
work=$out/work
rm -rf "$work"
"$(dirname "$0")/debian-source.sh" mimalloc "$work"
patch -p1 -s -d "$work/src/tree" <"$patch_file"

# Static only, malloc itself left to the C runtime: a static library cannot
# take it over on Windows, and the program routes new and delete to it.
cmake -S "$work/src/tree" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DMI_BUILD_SHARED=OFF -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF \
  -DMI_OVERRIDE=OFF -DCMAKE_INSTALL_PREFIX="$out/prefix" >"$work/configure.log" 2>&1
cmake --build "$work/build" -j 4 >"$work/make.log" 2>&1

mkdir -p "$out/include" "$out/lib" "$out/share"
cp "$work/src/tree/include/"mimalloc*.h "$out/include/"
cp "$work/build/libmimalloc-static.a" "$out/lib/"
cp "$work/src/tree/LICENSE" "$out/share/LICENSE"
echo "$stamp" >"$out/share/patch"
rm -rf "$work" "$out/prefix"
