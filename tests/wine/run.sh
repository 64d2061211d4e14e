#!/usr/bin/env bash
# Builds the 32-bit and the 64-bit Windows presets and the installer, makes a
# fresh WoW64 Wine prefix in a temporary folder and runs every Wine test
# through CTest under a virtual X display: once against the 32-bit build
# (32-bit programs and regsvr32), once against the 64-bit build, and the
# tests labelled "once" (the installer's) in the 64-bit pass only; beside
# them, each tool build's CTest: the unit tests and the tests of kw_ocr.exe
# (compared with the Linux kw_ocr, the default preset's, built when
# missing), each test in a prefix of its own, KW_WINE_JOBS at a time (4).
# Prints how long each step took. Ends with "N passed, M failed" and a
# non-zero exit code when anything failed.
#
# Environment: KW_WIN_BUILD  folder of the build folders windows32, windows64 and
#                            their -tool twins (default: the presets' build/)
#              KW_LINUX_OCR  the Linux kw_ocr to compare with (default:
#                            build/default/host/kw_ocr, built when missing)
#              KW_KEEP=1     keep the test root (prefix, logs, screenshot)
#              KW_UPDATE_SCREENSHOT=1  copy the screenshots to docs/windows-control.png
#                                      and docs/windows-testhost.png
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
builds=${KW_WIN_BUILD:-$repo/build}

summary() {
  echo "$1 passed, $2 failed"
  [ "$2" -eq 0 ]
  exit $?
}

jobs=${KW_WINE_JOBS:-4}
for preset in windows32 windows64 windows32-tool windows64-tool; do
  start=$SECONDS
  if ! cmake --preset "$preset" -B "$builds/$preset" >/dev/null || ! cmake --build "$builds/$preset"; then
    echo "the preset $preset did not build"
    summary 0 1
  fi
  echo "=== $preset built in $((SECONDS - start)) s"
done
export KW_LINUX_OCR=${KW_LINUX_OCR:-$repo/build/default/host/kw_ocr}
if [ ! -x "$KW_LINUX_OCR" ]; then
  if ! cmake --preset default >/dev/null || ! cmake --build --preset default --target kw_ocr >/dev/null; then
    echo "the Linux kw_ocr to compare with did not build"
    summary 0 1
  fi
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/kw-wine.XXXXXX")
export KW_WINE_ROOT=$root
# Every prefix of the run: the registered builds' and each test's own.
prefixes() {
  for p in "$root"/*/ "$root"/*/pfx/; do [ -d "$p/dosdevices" ] && echo "${p%/}"; done
}
cleanup() {
  for f in "$root"/*.xvfb-pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  for p in $(prefixes); do WINEPREFIX=$p wineserver -k >/dev/null 2>&1; done
  for p in $(prefixes); do WINEPREFIX=$p wineserver -w >/dev/null 2>&1; done
  if [ "${KW_KEEP:-0}" = 1 ]; then echo "test root kept: $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT

if ! installer/build.sh "$builds/windows32" "$builds/windows64" "$root/setup" >"$root/installer.log" 2>&1; then
  cat "$root/installer.log"
  echo "the installer did not build"
  summary 0 1
fi
export KW_SETUP_EXE
KW_SETUP_EXE=$(ls "$root"/setup/KW_OCR-*-setup.exe)

# The unit tests take one of this many prefixes each (unit.sh).
export KW_WINE_JOBS=$jobs
# Three passes of the control, each in a test root, prefix and registry of
# its own and on a display of its own (the tests read their windows'
# pixels): the 32-bit build, the 64-bit build, and the installer with both
# builds set up. Beside them each tool build's tests. Each pass's output
# comes whole, after all of them.
new_display() {  # new_display NAME: a virtual X display in true colour; its number in NAME.display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/$1.display" >/dev/null 2>&1 &
  echo $! >"$root/$1.xvfb-pid"
  for _ in $(seq 300); do
    grep -q '^[0-9]' "$root/$1.display" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "Xvfb did not start"
  return 1
}
control_pass() {  # control_pass NAME COMMAND...
  local name=$1 rc
  shift
  mkdir -p "$root/$name"
  new_display "$name" >"$root/pass-$name.log" || return 1
  (
    export KW_WINE_ROOT=$root/$name DISPLAY=":$(head -1 "$root/$name.display")"
    "$@"
  ) >>"$root/pass-$name.log" 2>&1
  rc=$?
  kill "$(cat "$root/$name.xvfb-pid")" 2>/dev/null
  return $rc
}
installer_pass() {
  ctest --test-dir "$builds/windows32/win32" --verbose -R '^wine_setup$' &&
    ctest --test-dir "$builds/windows64/win32" --verbose -L once
}
# The prefix that the others copy (prefix.sh), its server gone so that its registry is on disk.
start=$SECONDS
export KW_WINE_TEMPLATE=$root/template
if ! WINEPREFIX=$KW_WINE_TEMPLATE wineboot -i >/dev/null 2>&1 || ! WINEPREFIX=$KW_WINE_TEMPLATE wineserver -w ||
  [ ! -f "$KW_WINE_TEMPLATE/system.reg" ]; then
  echo "the template prefix could not be made"
  summary 0 1
fi
touch "$root/template.made"
echo "=== the template prefix made in $((SECONDS - start)) s"
start=$SECONDS
control_pass control32 ctest --test-dir "$builds/windows32/win32" --verbose -LE once &
control_pass control64 ctest --test-dir "$builds/windows64/win32" --verbose -LE once &
control_pass installer installer_pass &
for bits in 32 64; do
  ctest --test-dir "$builds/windows$bits-tool" --verbose -j "$jobs" \
    >"$root/pass-tool$bits.log" 2>&1 &
done
wait
cat "$root"/pass-{control32,control64,installer,tool32,tool64}.log 2>&1 |
  grep -v '^[0-9]*: Test command:\|^[0-9]*: Working Directory:\|^[0-9]*: Environment variables:\|^[0-9]*:  KW_BITS=\|^[0-9]*:  KW_WINE_PREFIX=\|^[0-9]*: Test timeout\|^test [0-9]*$\|^UpdateCTestConfiguration\|^Parse Config\|^ Add test\|^Checking test dependency\|^Constructing a list\|^Updating test list\|^Done constructing\|^Test project\|^[0-9]*: \[ RUN      \]\|^[0-9]*: \[       OK \]' |
  tee "$root/ctest.log"
echo "=== the Wine tests ran in $((SECONDS - start)) s"

if [ "${KW_UPDATE_SCREENSHOT:-0}" = 1 ]; then
  for shot in windows-control.png windows-testhost.png; do
    if [ -s "$root/control64/$shot" ]; then
      cp "$root/control64/$shot" "$repo/docs/$shot"
      echo "docs/$shot updated"
    fi
  done
fi

# The copies share the template's system files: none may have written one.
changed=$(find "$KW_WINE_TEMPLATE/drive_c/windows/system32" "$KW_WINE_TEMPLATE/drive_c/windows/syswow64" \
  -newer "$root/template.made" | head -5)
if [ -n "$changed" ]; then
  echo "a test wrote the system files that the prefixes share: $changed"
  summary 0 1
fi
checks_ok=$(grep -cE '^[0-9]+: ok - ' "$root/ctest.log")
checks_bad=$(grep -cE '^[0-9]+: not ok - ' "$root/ctest.log")
echo "checks: $checks_ok ok, $checks_bad not ok"
lines=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$root/ctest.log")
# Two for the installer's pass: its 32-bit setup, then the 64-bit one and the installer.
if [ "$(printf '%s\n' "$lines" | grep -c .)" -ne 6 ]; then
  echo "CTest gave no summary for each of the six runs"
  summary 0 1
fi
failed=0
total=0
while read -r line; do
  failed=$((failed + $(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')))
  total=$((total + $(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')))
done <<<"$lines"
summary $((total - failed)) "$failed"
