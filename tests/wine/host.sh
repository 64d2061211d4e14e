#!/usr/bin/env bash
# The control in Wine's ATL container: the whole cycle against the
# simulated server, and the screenshot of the hosted control.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log" "$KW_WINE_ROOT/windows-control.png"
"$WINE" "$(winpath "$BIN/host_test.exe")" --screenshot "$(winpath "$KW_WINE_ROOT/windows-control.png")"
rc=$?
check "the host program passes its checks and ends normally" test "$rc" -eq 0
no_reports "$BIN"
check "the screenshot is a PNG file" sh -c "head -c 8 '$KW_WINE_ROOT/windows-control.png' | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'"
exit $fail
