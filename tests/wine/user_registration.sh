#!/usr/bin/env bash
# Registration for the current user only: regsvr32 /n /i:user writes the
# class, its ProgID and the type library under HKCU\Software\Classes and
# nothing of the machine's, and the control is created from those keys
# alone; regsvr32 /u /n /i:user takes exactly that away again. A stand-in
# does not take for the user a ProgID that the machine gives another class;
# a command line other than "user" changes nothing.
set -u
. "$(dirname "$0")/env.sh"
work="$KW_WINE_ROOT/user_registration/$KW_BITS"
rm -rf "$work"
mkdir -p "$work"
ocx="$(winpath "$BIN/KW_OCR.ocx")"
user='HKCU\Software\Classes'
for_user() { regsvr32 /s /n /i:user "$(winpath "$BIN/$1")"; }
not_for_user() { regsvr32 /s /u /n /i:user "$(winpath "$BIN/$1")"; }
point_global() { reg_view "$KW_BITS" add "HKCR\\$global\\CLSID" /ve /d "$1" /f >/dev/null; }

# The machine's registration of this build goes first: what follows is
# registered for the user only. The machine's ProgID of the stand-in's
# global object names another class (the global object of VSXServerAlt.dll).
global='VSXServerLib.VSXGlobal'
check "regsvr32 /u unregisters KW_OCR.ocx for the machine" unregister KW_OCR.ocx
check "the machine's ProgID $global is pointed at another class" point_global '{4F9B1E62-0C3D-4A57-9E28-B7D6A5C1F037}'
check "the classes branches are exported" export_classes "$work/before"

check "regsvr32 /n /i:user registers KW_OCR.ocx" for_user KW_OCR.ocx
check "  and VSXServer.dll (/i:User: any case)" regsvr32 /s /n /i:User "$(winpath "$BIN/VSXServer.dll")"
check "regsvr32 /n /i:all is refused" eval '! regsvr32 /s /n /i:all "$ocx"'
check "the classes branches are exported again" export_classes "$work/user"
check "  the machine's as before" cmp -s "$work/before-machine.reg" "$work/user-machine.reg"
check "  the stand-in's class, for the user" has "$user\\CLSID\\{AB335D06-CFBD-41D8-B891-4DE5E79637F6}\\InprocServer32" "" VSXServer.dll
check "  but not the ProgID the machine gives another class" eval '! has "$user\\$global"'
check "  while its other ProgIDs name its classes" \
  has "$user\\VSXServerLib.VSXServer\\CLSID" "" '{8B9C7C9E-8186-45FE-84B4-9F29E494708F}'
"$WINE" "$(winpath "$BIN/user_registration_test.exe")"
check "the control is created from the user's keys (user_registration_test)" test $? -eq 0

check "regsvr32 /u /n /i:user unregisters KW_OCR.ocx" not_for_user KW_OCR.ocx
check "  and VSXServer.dll" not_for_user VSXServer.dll
check "the classes branches are exported after" export_classes "$work/after"
check "  and equal those before (machine and user)" same_classes "$work/before" "$work/after" "$work"

# The machine's registrations as wine_setup made them, for the tests that follow.
check "the ProgID $global names the stand-in's class again" point_global '{AB335D06-CFBD-41D8-B891-4DE5E79637F6}'
check "regsvr32 registers KW_OCR.ocx again" register KW_OCR.ocx
exit $fail
