#!/usr/bin/env bash
# Builds the Windows preset, makes a fresh Wine prefix in a temporary folder,
# registers the server and its companions and runs every Wine test through
# CTest under a virtual X display. Ends with "N passed, M failed" and a
# non-zero exit code when anything failed.
#
# Environment: KW_WIN_BUILD  build folder (default: the preset's build/windows)
#              KW_KEEP=1     keep the test root (prefix, logs, screenshot)
#              KW_UPDATE_SCREENSHOT=1  copy the screenshot to docs/windows-control.png
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
build=${KW_WIN_BUILD:-$repo/build/windows}

summary() {
  echo "$1 passed, $2 failed"
  [ "$2" -eq 0 ]
  exit $?
}

if ! cmake --preset windows -B "$build" >/dev/null || ! cmake --build "$build"; then
  echo "the Windows preset did not build"
  summary 0 1
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/kw-wine.XXXXXX")
export KW_WINE_ROOT=$root
cleanup() {
  WINEPREFIX="$root/pfx" wineserver -k >/dev/null 2>&1
  WINEPREFIX="$root/pfx" wineserver -w >/dev/null 2>&1
  if [ "${KW_KEEP:-0}" = 1 ]; then echo "test root kept: $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT

# One display for all tests, in true colour so that the colours are exact.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build/win32" --verbose 2>&1 | grep -v '^[0-9]*: Test command:\|^[0-9]*: Working Directory:\|^[0-9]*: Test timeout\|^test [0-9]*$\|^UpdateCTestConfiguration\|^Parse Config\|^ Add test\|^Checking test dependency\|^Constructing a list\|^Updating test list\|^Done constructing\|^Test project' |
  tee "$root/ctest.log"

if [ "${KW_UPDATE_SCREENSHOT:-0}" = 1 ] && [ -s "$root/windows-control.png" ]; then
  cp "$root/windows-control.png" "$repo/docs/windows-control.png"
  echo "docs/windows-control.png updated"
fi

checks_ok=$(grep -cE '^[0-9]+: ok - ' "$root/ctest.log")
checks_bad=$(grep -cE '^[0-9]+: not ok - ' "$root/ctest.log")
echo "checks: $checks_ok ok, $checks_bad not ok"
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$root/ctest.log" | tail -1)
if [ -z "$line" ]; then
  echo "CTest gave no summary"
  summary 0 1
fi
failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
total=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
summary $((total - failed)) "$failed"
