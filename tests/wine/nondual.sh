#!/usr/bin/env bash
# The whole container test against a variable server whose global and
# data-access interfaces are automation interfaces but not dual: the data
# access answers no IDispatch, and the global object's IDispatch knows only
# the simulation's members, which the container test steers the PLC with.
set -u
. "$(dirname "$0")/env.sh"
ini="$BIN/KW_OCR.ini"
saved="$KW_WINE_ROOT/nondual-KW_OCR.ini"
probe="$KW_WINE_ROOT/nondual.vbs"
rm -f "$saved" "$BIN/ErrMessage.log"
[ -f "$ini" ] && cp "$ini" "$saved"

check "the usual variable server is unregistered" unregister VSXServer.dll
check "the non-dual variable server is registered" register VSXServerNonDual.dll
# What a late-bound client sees of the stand-in; 438: no such member, 429 or
# 430: the class gives no IDispatch.
cat >"$probe" <<'VBS'
On Error Resume Next
Set g = CreateObject("PlantVarsNonDual.VSXGlobal")
WScript.Echo "global " & Err.Number
g.SimStationStatus = 0
WScript.Echo "sim " & Err.Number
Err.Clear
v = g.ReadValue("x")
WScript.Echo "read " & Err.Number
Err.Clear
Set d = CreateObject("PlantVarsNonDual.VSXDataAccess")
WScript.Echo "access " & Err.Number
VBS
seen=$("$WINE" cscript //nologo "$(winpath "$probe")" | tr -d '\r' | tr '\n' ' ')
echo "# the stand-in to a script: $seen"
check "the stand-in's global object gives its simulation by name" sh -c "echo '$seen' | grep -q 'global 0 sim 0 '"
check "the stand-in's global object does not know ReadValue by name" sh -c "echo '$seen' | grep -q 'read 438 '"
check "the stand-in's data access gives no IDispatch" sh -c "echo '$seen' | grep -Eq 'access (429|430|-2147467262) '"

printf '[Components]\r\nGlobalObject=PlantVarsNonDual.VSXGlobal\r\nServer=PlantVarsNonDual.VSXServer\r\nStation=PlantVarsNonDual.VSXStation\r\nDataAccess=PlantVarsNonDual.VSXDataAccess\r\n' >"$ini"

"$WINE" "$(winpath "$BIN/host_test.exe")" --global PlantVarsNonDual.VSXGlobal
rc=$?
check "the container test passes against the non-dual server" test "$rc" -eq 0
no_reports "$BIN"

check "the non-dual variable server is unregistered" unregister VSXServerNonDual.dll
check "the usual variable server is registered again" register VSXServer.dll
rm -f "$probe"
if [ -f "$saved" ]; then mv "$saved" "$ini"; else rm -f "$ini"; fi
exit $fail
