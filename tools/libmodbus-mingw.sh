#!/usr/bin/env bash
# Builds libmodbus-5.dll for a mingw-w64 triple from Debian's source package,
# with a private source list and apt state under the output folder (the
# system's /etc/apt stays as it is). A second run finds the DLL and does nothing.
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
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# deb-src stanzas with the URIs and suites of the system's own deb entries.
sources=$work/sources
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
mkdir -p "$work/parts"
cp "$sources" "$work/parts/private.sources"
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq --download-only source libmodbus >/dev/null &&
  dpkg-source -x --no-check ./*.dsc tree >/dev/null)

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
