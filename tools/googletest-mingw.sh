#!/usr/bin/env bash
# Builds GoogleTest (gtest and gtest_main, static) for a mingw-w64 triple from
# the sources that Debian's googletest package installs, with the project's
# toolchain file of that bitness. A second run finds the libraries and does nothing.
# Usage: tools/googletest-mingw.sh TOOLCHAIN_FILE OUTDIR
#   OUTDIR gets include/gtest, lib/libgtest.a, lib/libgtest_main.a and
#   lib/cmake/GTest (the package's own configuration files).
set -euo pipefail
toolchain=$(realpath "$1")
out=$(realpath -m "$2")
sources=${KW_GOOGLETEST_SOURCES:-/usr/src/googletest}
if [ -f "$out/lib/libgtest.a" ] && [ -f "$out/lib/libgtest_main.a" ] && [ -f "$out/lib/cmake/GTest/GTestConfig.cmake" ]; then
  exit 0
fi
if [ ! -f "$sources/CMakeLists.txt" ]; then
  echo "no GoogleTest sources in $sources (Debian's googletest package)" >&2
  exit 1
fi
work=$out/work
rm -rf "$work"
# -static as the programs that link it; no gmock: no test uses it.
cmake -S "$sources" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_INSTALL_LIBDIR=lib \
  >"$out.configure.log" 2>&1 || { cat "$out.configure.log" >&2; exit 1; }
cmake --build "$work" -j "${KW_JOBS:-4}" >"$out.build.log" 2>&1 || { tail -40 "$out.build.log" >&2; exit 1; }
cmake --install "$work" >/dev/null
rm -rf "$work" "$out.configure.log" "$out.build.log"
