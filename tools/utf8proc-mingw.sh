#!/usr/bin/env bash
# Builds utf8proc as a static library for a mingw-w64 triple from Debian's
# source package (tools/debian-source.sh, /etc/apt untouched). A second run finds the
# library and does nothing.
# Usage: tools/utf8proc-mingw.sh TRIPLE OUTDIR
#   OUTDIR gets include/utf8proc.h, lib/libutf8proc.a and share/LICENSE.md
#   (the licence that travels with a program linked with it).
set -euo pipefail
triple=$1
out=$(realpath -m "$2")
if [ -f "$out/lib/libutf8proc.a" ] && [ -f "$out/include/utf8proc.h" ] && [ -f "$out/share/LICENSE.md" ]; then
  exit 0
fi
work=$out/work
rm -rf "$work"
"$(dirname "$0")/debian-source.sh" utf8proc "$work"

# One C file (it includes its data tables); static, so that kw_ocr.exe needs no further DLL.
cd "$work/src/tree"
"$triple-gcc" -O2 -DUTF8PROC_STATIC -c utf8proc.c -o "$work/utf8proc.o"
mkdir -p "$out/include" "$out/lib" "$out/share"
"$triple-ar" rcs "$out/lib/libutf8proc.a" "$work/utf8proc.o"
cp utf8proc.h "$out/include/"
cp LICENSE.md "$out/share/LICENSE.md"
rm -rf "$work"
