#!/usr/bin/env bash
# Focus and keyboard of the control in the container of our own.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
"$WINE" "$(winpath "$BIN/focus_test.exe")"
rc=$?
check "the focus program passes its checks and ends normally" test "$rc" -eq 0
no_reports "$BIN"
exit $fail
