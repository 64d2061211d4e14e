#!/usr/bin/env bash
# The container drops its last reference inside Init's message processing.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
"$WINE" "$(winpath "$BIN/release_in_init_test.exe")"
rc=$?
check "the program passes its checks and ends normally" test "$rc" -eq 0
no_reports "$BIN"
exit $fail
