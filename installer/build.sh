#!/usr/bin/env bash
# Builds KW_OCR-<version>-setup.exe with makensis (Debian's nsis) from the
# two Windows builds of the control and the two of kw_ocr.exe; the version is
# the CMake project's.
# Usage: installer/build.sh <windows32 build> <windows64 build> <output folder>
#                           [<windows32-tool build> <windows64-tool build>]
# (the tool builds default to the control's folders with -tool behind them)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
b32=$(cd "$1" && pwd)
b64=$(cd "$2" && pwd)
t32=$(cd "${4:-$1-tool}" && pwd)
t64=$(cd "${5:-$2-tool}" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$b64/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $b64/CMakeCache.txt" >&2; exit 1; }
# Each bitness's files in one folder, as the setup takes them.
stage="$out/stage"
rm -rf "$stage"
for bits in 32 64; do
  b=b$bits t=t$bits
  mkdir -p "$stage/$bits"
  for f in KW_OCR.ocx kw_testhost.exe VSXServer.dll HmiLanguage.dll ErrMessage.dll; do
    [ -f "${!b}/bin/$f" ] || { echo "missing: ${!b}/bin/$f" >&2; exit 1; }
    cp "${!b}/bin/$f" "$stage/$bits/"
  done
  for f in kw_ocr.exe libmodbus-5.dll libmodbus-COPYING.LESSER.txt mimalloc-LICENSE.txt utf8proc-LICENSE.md.txt; do
    [ -f "${!t}/host/$f" ] || { echo "missing: ${!t}/host/$f" >&2; exit 1; }
    cp "${!t}/host/$f" "$stage/$bits/"
  done
done
# The uninstaller first: the setup installs it as a file.
makensis -V2 -NOCD "-DVERSION=$version" "-DINSTALLER=$here" "-DOUTDIR=$stage" "$here/uninstall.nsi"
makensis -V2 -NOCD "-DVERSION=$version" "-DBIN32=$stage/32" "-DBIN64=$stage/64" "-DINSTALLER=$here" \
  "-DUNINSTALLER=$stage/uninstall.exe" "-DOUTDIR=$out" "$here/KW_OCR.nsi"
rm -rf "$stage"
echo "$out/KW_OCR-$version-setup.exe"
