#!/usr/bin/env bash
# Controls in several apartment threads, each cycle on its own thread.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
"$WINE" "$(winpath "$BIN/apartments_test.exe")"
rc=$?
check "the apartments program passes its checks and ends normally" test "$rc" -eq 0
no_reports "$BIN"
exit $fail
