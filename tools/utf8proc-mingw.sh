#!/usr/bin/env bash
# Builds utf8proc as a static library for a mingw-w64 triple from Debian's
# source package, with a private source list and apt state under the output
# folder (the system's /etc/apt stays as it is). A second run finds the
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
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src" "$work/parts"

# deb-src stanzas with the URIs and suites of the system's own deb entries.
sources=$work/parts/private.sources
: >"$sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$sources"
  echo >>"$sources"
done
list=$work/sources.list
: >"$list"
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$list"
fi
apt_opts=(-o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts="$work/parts"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq --download-only source utf8proc >/dev/null &&
  dpkg-source -x --no-check ./*.dsc tree >/dev/null)

# One C file (it includes its data tables); static, so that kw_ocr.exe needs no further DLL.
cd "$work/src/tree"
"$triple-gcc" -O2 -DUTF8PROC_STATIC -c utf8proc.c -o "$work/utf8proc.o"
mkdir -p "$out/include" "$out/lib" "$out/share"
"$triple-ar" rcs "$out/lib/libutf8proc.a" "$work/utf8proc.o"
cp utf8proc.h "$out/include/"
cp LICENSE.md "$out/share/LICENSE.md"
rm -rf "$work"
