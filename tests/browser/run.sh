#!/usr/bin/env bash
# The bench's page in the system's chromium, against the Linux program and,
# when they are built (tests/wine/run.sh builds them), against kw_ocr.exe of
# each bitness under Wine (the browser on Linux, the server under Wine on 127.0.0.1).
# Usage: tests/browser/run.sh [KW_OCR]
set -uo pipefail
cd "$(dirname "$0")"
root=$(cd ../.. && pwd)
command -v node >/dev/null || { echo "node is not installed"; exit 1; }
[ -x /usr/bin/chromium ] || { echo "/usr/bin/chromium is missing: tools/install-deps.sh test installs it"; exit 1; }
# The pinned package from the lock file, once; nothing else is fetched.
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund >/dev/null || exit 1
fi
failed=0
run() {
  echo "--- the page against $*"
  node --test bench.test.mjs || failed=1
}
KW_OCR="${1:-$root/build/default/host/kw_ocr}" run "$(basename "${1:-kw_ocr}")"
wine_root=""
for preset in windows64-tool windows32-tool; do
  exe="$root/build/$preset/host/kw_ocr.exe"
  [ -f "$exe" ] && command -v wine >/dev/null || continue
  if [ -z "$wine_root" ]; then
    # A prefix of its own, made once; its server is ended by the prefix at the end.
    wine_root=$(mktemp -d)
    export WINEPREFIX="$wine_root/pfx" WINEDEBUG=-all
    trap 'wineserver -k 2>/dev/null; rm -rf "$wine_root"' EXIT
    wineboot -i >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
  fi
  KW_OCR="$exe" KW_OCR_RUNNER=wine run "$preset kw_ocr.exe under Wine"
done
exit $failed
