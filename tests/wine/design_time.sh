#!/usr/bin/env bash
# The control at design time (the ambient UserMode false) and back in run mode.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
"$WINE" "$(winpath "$BIN/design_time_test.exe")"
rc=$?
check "the design-time program passes its checks and ends normally" test "$rc" -eq 0
no_reports "$BIN"
exit $fail
