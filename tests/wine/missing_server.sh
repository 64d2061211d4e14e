#!/usr/bin/env bash
# With no variable server registered, the hosted control shows error 4
# and the host lives on; the reports reach the error-message component.
set -u
. "$(dirname "$0")/env.sh"
rm -f "$BIN/ErrMessage.log"
# The other build's registration goes too, where it is there: the shared
# ProgID would still name the class, which Wine then tries for minutes.
other() { [ ! -d "$KW_WINE_ROOT/bin$OTHER_BITS" ] || in_bits "$OTHER_BITS" "$@"; }
check "the variable server is unregistered (both builds)" eval 'unregister VSXServer.dll && other unregister VSXServer.dll'

"$WINE" "$(winpath "$BIN/host_test.exe")" --missing-server
rc=$?
check "the host program passes its checks and ends normally" test "$rc" -eq 0
check "the failures were reported to the error-message component" test -s "$BIN/ErrMessage.log"
check "  with the title and settings that Init set" grep -q '###U:Koppelwerk - OCR 7### ###B:true### ###F:33023###OCR\.' "$BIN/ErrMessage.log"
check "the variable server is registered again (both builds)" eval 'register VSXServer.dll && other register VSXServer.dll'

exit $fail
