#!/usr/bin/env bash
# Builds everything and runs every test: the unit and scenario tests, the
# same under AddressSanitizer/UndefinedBehaviorSanitizer, the fuzz targets for
# a bounded time, and the Windows server under Wine.
set -uo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test || exit 1
jobs=$(nproc)
failed=0
passed=0
stage() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "=== $name FAILED"
    failed=$((failed + 1))
  fi
}

linux() {
  cmake --preset default >/dev/null && cmake --build --preset default -j "$jobs" &&
    ctest --preset default -j "$jobs"
}
sanitized() {
  cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$jobs" &&
    ASAN_OPTIONS=detect_leaks=1 ctest --preset sanitize -j "$jobs"
}
stage "tests" linux
stage "tests under sanitizers" sanitized
[ -x tools/fuzz.sh ] && stage "fuzzing (bounded)" tools/fuzz.sh
[ -x tests/wine/run.sh ] && stage "Windows server under Wine (32-bit and 64-bit)" tests/wine/run.sh
# After the Wine stage, so that it finds kw_ocr.exe of each bitness built.
[ -x tests/browser/run.sh ] && stage "the bench's page in a browser" tests/browser/run.sh

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
