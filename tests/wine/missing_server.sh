#!/usr/bin/env bash
# With the variable server unregistered, the hosted control shows error 4
# and the host lives on; the reports reach the error-message component.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
check "the variable server is unregistered" unregister VSXServer.dll
"$WINE" "$(winpath "$BIN/host_test.exe")" --missing-server
rc=$?
check "the host program passes its checks and ends normally" test "$rc" -eq 0
check "the failures were reported to the error-message component" test -s "$BIN/ErrMessage.log"
check "  with the title and settings that Init set" grep -q '###U:Koppelwerk - OCR 7### ###B:true### ###F:33023###OCR\.' "$BIN/ErrMessage.log"
check "the variable server is registered again" register VSXServer.dll
exit $fail
