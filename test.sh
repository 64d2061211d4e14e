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

sanitized() {
  cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$jobs" &&
    ASAN_OPTIONS=detect_leaks=1 ctest --preset sanitize -j "$jobs"
}
# The Wine stage mostly waits on the control's timers: it runs beside the
# Linux stages from the moment the Linux kw_ocr it compares with is built.
# Its output comes whole at the end, its time with it.
wine_stage() {
  local start=$SECONDS
  tests/wine/run.sh >"$wine_log" 2>&1
  local rc=$?
  echo "(the Wine stage took $((SECONDS - start)) s)" >>"$wine_log"
  return $rc
}
wine_log=$(mktemp "${TMPDIR:-/tmp}/kw-wine-stage.XXXXXX")
wine_pid=""
timed() {  # timed NAME COMMAND...: a stage, and how long it took
  local name=$1 start=$SECONDS
  shift
  stage "$name" "$@"
  echo "=== $name: $((SECONDS - start)) s"
}
start_wine() {
  [ -x tests/wine/run.sh ] || return 0
  wine_stage &
  wine_pid=$!
}
linux_build() { cmake --preset default >/dev/null && cmake --build --preset default -j "$jobs"; }
linux_tests() { ctest --preset default -j "$jobs"; }
timed "build" linux_build
start_wine
timed "tests" linux_tests
timed "tests under sanitizers" sanitized
[ -x tools/fuzz.sh ] && timed "fuzzing (bounded)" tools/fuzz.sh
if [ -n "$wine_pid" ]; then
  echo "=== Windows server under Wine (32-bit and 64-bit)"
  wait "$wine_pid"
  wine_rc=$?
  cat "$wine_log"
  rm -f "$wine_log"
  if [ "$wine_rc" -eq 0 ]; then
    passed=$((passed + 1))
  else
    echo "=== Windows server under Wine (32-bit and 64-bit) FAILED"
    failed=$((failed + 1))
  fi
fi

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
