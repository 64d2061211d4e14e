#!/usr/bin/env bash
# Builds KW_OCR-<version>-setup.exe with makensis (Debian's nsis) from the
# two Windows builds; the version is the CMake project's.
# Usage: installer/build.sh <windows32 build folder> <windows64 build folder> <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
b32=$(cd "$1" && pwd)
b64=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$b64/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $b64/CMakeCache.txt" >&2; exit 1; }
for f in KW_OCR.ocx kw_testhost.exe VSXServer.dll HmiLanguage.dll ErrMessage.dll; do
  for b in "$b32" "$b64"; do [ -f "$b/bin/$f" ] || { echo "missing: $b/bin/$f" >&2; exit 1; }; done
done
makensis -V2 -NOCD "-DVERSION=$version" "-DBIN32=$b32/bin" "-DBIN64=$b64/bin" "-DOUTDIR=$out" "$here/KW_OCR.nsi"
echo "$out/KW_OCR-$version-setup.exe"
