#!/usr/bin/env bash
# The setup over a plant's trials and moves, after wine_installer: a new
# installation's KW_OCR.ini files send the logs to the common folder, which
# the setup makes for the panel's users; an existing INI stays as it is; a
# move to another folder carries each INI over where the new folder has
# none; a setup without /SIMPEERS takes away the stand-ins of a trial, only
# the classes served by its files; the quiet uninstall string of the entry,
# as written there, answers 4 while a file is in use and 0 once all is gone.
# Needs KW_SETUP_EXE (run.sh builds it with installer/build.sh).
set -u
. "$(dirname "$0")/env.sh"
: "${KW_SETUP_EXE:?run.sh builds the setup program and names it in KW_SETUP_EXE}"
work="$KW_WINE_ROOT/installer_plant"
rm -rf "$work"
mkdir -p "$work"
WINE32=$(wine_loader 32)
HOLDER="$(winpath "$KW_WINE_ROOT/bin32/holder.exe")"
drive_c="$WINEPREFIX/drive_c"
plant_a="$drive_c/PlantA/KW_OCR"
plant_b="$drive_c/PlantB/KW_OCR"
logs="$drive_c/ProgramData/KW_OCR/Logs"
logs_win='C:\ProgramData\KW_OCR\Logs'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KW_OCR'
startmenu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KW_OCR"
rm -rf "$drive_c/PlantA" "$drive_c/PlantB" "$drive_c/PlantC" "$drive_c/ProgramData/KW_OCR"
setup_win=$(winpath "$KW_SETUP_EXE")
# A setup or uninstaller with its command line as it stands; its full exit code.
run_setup() {  # run_setup <Windows command line>
  KW_COMMAND="$1" "$WINE32" "$HOLDER" run 2>>"$work/run.log" | tr -d '\r' | sed -n 's/^exit code //p'
}
setup_log() { iconv -f UTF-16 -t UTF-8 "$1/setup.log" | tr -d '\r'; }
logged() { setup_log "$1" | grep -qxF -- "$2"; }
ini_value() { tr -d '\r' <"$1" | sed -n "s/^$2=//p"; }
links_to() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = sys.argv[2]
sys.exit(0 if n.encode("utf-16-le") in d or n.encode() in d else 1)' "$1" "$2"
}
server_of() {  # server_of <view> <class>: the file its InprocServer32 names
  reg_view "$1" query "HKCR\\CLSID\\{$2}\\InprocServer32" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'
}
class_of() { reg_view 64 query "HKCR\\$1\\CLSID" /ve 2>/dev/null | grep -o '{[^}]*}' | tr -d '{}'; }
unregister_builds() {
  local bits s
  for bits in 32 64; do
    for s in $SERVERS; do in_bits "$bits" unregister "$s" || return 1; done
  done
}
control=4C475CBD-F9B2-4A15-BBCF-31A55A55E73A
vsx=AB335D06-CFBD-41D8-B891-4DE5E79637F6

check "the servers of the builds are unregistered" unregister_builds
check "the classes branches are exported" export_classes "$work/before"

echo "# a new installation"
rc=$(run_setup "$setup_win /S /SIMPEERS /D=C:\\PlantA\\KW_OCR")
check "a setup with the simulated peers to C:\\PlantA\\KW_OCR answers 0 (was: ${rc:-none})" test "$rc" = 0
for folder in x86 x64; do
  check "  its $folder\\KW_OCR.ini has LogfilePath=$logs_win" \
    test "$(ini_value "$plant_a/$folder/KW_OCR.ini" LogfilePath)" = "$logs_win"
  check "  setup.log says so" logged "$plant_a" "wrote $folder\\KW_OCR.ini: LogfilePath=$logs_win"
done
check "  the log folder is made" test -d "$logs"
# Wine neither keeps a folder's access list nor enforces one: what it can
# show is that the folder was made with the list the setup gave.
check "  setup.log says that it was made for the local users to write in" logged "$plant_a" \
  "made $logs_win: the local users may write in it"
hmi=$(class_of HmiLanguageLib.HmiLangSelect)
err=$(class_of ErrMessageLib.ErrMessage)
"$(wine_loader 64)" "$(winpath "$plant_a/x64/kw_testhost.exe")" --machine 7 --name Pack --exit-after 2 \
  >"$work/testhost.log" 2>&1
check "  the installed test host ends with exit code 0" test $? -eq 0
check "  the control's log lands in the log folder" grep -q "START" "$logs/OCR-Pack_7.log"
check "  and none beside the control" test ! -e "$plant_a/x64/OCR-Pack_7.log"

echo "# an existing INI stays as it is"
printf '[General]\r\nLogfileLevel=2\r\n' >"$plant_a/x86/KW_OCR.ini"
printf '[Components]\r\nGlobalObject=PlantVars.VSXGlobal\r\n' >>"$plant_a/x64/KW_OCR.ini"
(cd "$plant_a" && md5sum x86/KW_OCR.ini x64/KW_OCR.ini >"$work/a.md5")
rc=$(run_setup "$setup_win /S /SIMPEERS")
check "a setup over it answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  both INI files are as they were, byte for byte" sh -c "cd '$plant_a' && md5sum --quiet -c '$work/a.md5'"

echo "# a move to another folder"
mkdir -p "$plant_b/x86"
printf '; plant B\r\n[General]\r\nLogfileLevel=1\r\n' >"$plant_b/x86/KW_OCR.ini"
(cd "$plant_b" && md5sum x86/KW_OCR.ini >"$work/b.md5")
rc=$(run_setup "$setup_win /S /SIMPEERS /D=C:\\PlantB\\KW_OCR")
check "a setup to C:\\PlantB\\KW_OCR answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  x64\\KW_OCR.ini is carried over, [Components] and all" cmp -s "$plant_a/x64/KW_OCR.ini" "$plant_b/x64/KW_OCR.ini"
check "  the x86\\KW_OCR.ini that was there is not overwritten" sh -c "cd '$plant_b' && md5sum --quiet -c '$work/b.md5'"
check "  the old copies stay in C:\\PlantA\\KW_OCR" sh -c "cd '$plant_a' && md5sum --quiet -c '$work/a.md5'"
check "  setup.log says what was carried" logged "$plant_b" \
  'carried over C:\PlantA\KW_OCR\x64\KW_OCR.ini to x64\KW_OCR.ini'
check "  and what was not" logged "$plant_b" \
  'kept x86\KW_OCR.ini that was here; C:\PlantA\KW_OCR\x86\KW_OCR.ini not carried over'
check "  and that the earlier installation was removed" logged "$plant_b" 'removed the earlier installation in C:\PlantA\KW_OCR'
check "  no new INI is written over them" eval 'setup_log "$plant_b" >"$work/b.log" && ! grep -q "^wrote" "$work/b.log"'

echo "# a setup without the simulated peers after a trial with them"
stop="$work/stop"
held=
hold() {  # hold <bits> <Windows file>: a holder of that bitness, its pid in held
  rm -f "$stop"
  "$(wine_loader "$1")" "$(winpath "$KW_WINE_ROOT/bin$1/holder.exe")" hold "$(winpath "$stop")" "$2" \
    >"$work/holder.log" 2>&1 &
  held=$!
  for _ in $(seq 100); do
    grep -qs holding "$work/holder.log" && return 0
    sleep 0.1
  done
  return 1
}
release() { touch "$stop" && wait "$held"; }
runonce='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
check "a 32-bit process holds x86\\VSXServer.dll" hold 32 'C:\PlantB\KW_OCR\x86\VSXServer.dll'
rc=$(run_setup "$setup_win /S /SIMPEERS")
check "a setup with /SIMPEERS over it answers 3010 (was: ${rc:-none})" test "$rc" = 3010
check "  the new x86\\VSXServer.dll waits, its registration in RunOnce" \
  eval 'test -f "$plant_b/x86/VSXServer.dll.new" && has_in 64 "$runonce" "KW_OCR x86 VSXServer.dll"'
check "the 32-bit variable server of the build is registered, so its 32-bit class is served by another file" \
  in_bits 32 register VSXServer.dll
rc=$(run_setup "$setup_win /S")
check "a setup without /SIMPEERS, x86\\VSXServer.dll still held, answers 3010 (was: ${rc:-none})" test "$rc" = 3010
check "  the waiting new copy is gone and its RunOnce entry" \
  eval '! test -e "$plant_b/x86/VSXServer.dll.new" && ! has_in 64 "$runonce" "KW_OCR x86 VSXServer.dll"'
check "  setup.log says that the held stand-in goes at the next restart" logged "$plant_b" \
  'removed the simulated peer x86\VSXServer.dll (unregistered; the file, in use, goes at the next restart)'
check "the holder ends" release
check "wineboot -r restarts the prefix" "$(wine_loader 64)" wineboot -r
for folder in x86 x64; do
  for f in VSXServer.dll HmiLanguage.dll ErrMessage.dll; do
    check "  removed: $folder\\$f" test ! -e "$plant_b/$folder/$f"
    [ "$folder\\$f" = 'x86\VSXServer.dll' ] && continue
    check "  setup.log says so" logged "$plant_b" "removed the simulated peer $folder\\$f"
  done
done
check "  the classes the stand-ins served are gone (both views)" eval \
  '[ -z "$(server_of 64 $vsx)$(server_of 32 $hmi)$(server_of 64 $hmi)$(server_of 32 $err)$(server_of 64 $err)" ]'
check "  the class served by the build's file stays" test "$(server_of 32 $vsx)" = "$(winpath "$KW_WINE_ROOT/bin32/VSXServer.dll")"
check "  the control stays registered from C:\\PlantB\\KW_OCR" \
  eval '[ "$(server_of 32 $control)" = "C:\\PlantB\\KW_OCR\\x86\\KW_OCR.ocx" ] && [ "$(server_of 64 $control)" = "C:\\PlantB\\KW_OCR\\x64\\KW_OCR.ocx" ]'
check "  the test host's entry no longer makes the station ready" eval '! links_to "$startmenu/KW_OCR test host.lnk" --sim-ready'
check "the build's 32-bit variable server is unregistered again" in_bits 32 unregister VSXServer.dll

echo "# the quiet uninstall string, as the entry has it"
quiet=$(reg_view 64 query "$uninstall_key" /v QuietUninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
check "the entry's QuietUninstallString is $quiet" test "$quiet" = '"C:\PlantB\KW_OCR\uninstall.exe" /S'
check "a 64-bit process holds x64\\KW_OCR.ocx" hold 64 'C:\PlantB\KW_OCR\x64\KW_OCR.ocx'
(cd "$plant_b" && find . -type f | sort | xargs md5sum >"$work/tree.md5")
check "the classes branches are exported before" export_classes "$work/held"
rc=$(run_setup "$quiet")
check "it answers 4 while the file is in use (was: ${rc:-none})" test "$rc" = 4
check "  every file is still there, unchanged" sh -c "cd '$plant_b' && find . -type f | sort | xargs md5sum | cmp -s - '$work/tree.md5'"
check "  the entry is still there" has_in 64 "$uninstall_key" DisplayName KW_OCR
check "  the classes branches are as before" \
  eval 'export_classes "$work/held-after" && same_classes "$work/held" "$work/held-after" "$work"'
check "the holder ends" release
rc=$(run_setup "$quiet")
check "it answers 0 once nothing holds a file (was: ${rc:-none})" test "$rc" = 0
check "  the entry is gone when it has answered" eval '! has_in 64 "$uninstall_key"'
check "  and every installed file" eval '! ls "$plant_b"/x*/*.ocx "$plant_b"/x*/*.exe "$plant_b"/x*/*.dll "$plant_b/console.cmd" 2>/dev/null | grep -q .'
check "  and the Start-menu entries" test ! -e "$startmenu"
check "  the INI files and setup.log stay" eval 'test -f "$plant_b/x86/KW_OCR.ini" && test -f "$plant_b/x64/KW_OCR.ini" && test -f "$plant_b/setup.log"'
# uninstall.exe itself goes once the process that answered has ended.
for _ in $(seq 100); do [ -e "$plant_b/uninstall.exe" ] || break; sleep 0.1; done
check "  uninstall.exe goes after it" test ! -e "$plant_b/uninstall.exe"
check "  the classes branches equal those before the first setup" \
  eval 'export_classes "$work/final" && same_classes "$work/before" "$work/final" "$work"'

echo "# a log folder that is a link"
# The setup runs as an administrator: a junction that a user made in its
# place beforehand must not make it create or grant where the link points.
rm -rf "$drive_c/ProgramData/KW_OCR" "$work/elsewhere"
mkdir -p "$work/elsewhere"
ln -s "$work/elsewhere" "$drive_c/ProgramData/KW_OCR"
rc=$(run_setup "$setup_win /S /SIMPEERS /D=C:\\PlantC\\KW_OCR")
check "a setup with C:\\ProgramData\\KW_OCR a link answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  setup.log says the link is not used" logged "$drive_c/PlantC/KW_OCR" 'C:\ProgramData\KW_OCR is a link: not used'
check "  nothing is made where it points" eval '[ -z "$(ls -A "$work/elsewhere")" ]'
check "  and no INI names it" eval '! ls "$drive_c/PlantC/KW_OCR"/x*/KW_OCR.ini 2>/dev/null | grep -q .'
echo "# a stand-in that cannot be unregistered"
printf 'not a library' >"$drive_c/PlantC/KW_OCR/x64/ErrMessage.dll"
rc=$(run_setup "$setup_win /S")
check "a setup without /SIMPEERS answers 2 when a stand-in cannot be unregistered (was: ${rc:-none})" test "$rc" = 2
check "  setup.log names it" eval 'setup_log "$drive_c/PlantC/KW_OCR" | grep -q "^could not unregister the simulated peer x64\\\\ErrMessage.dll (regsvr32: [0-9]"'
rc=$(run_setup '"C:\PlantC\KW_OCR\uninstall.exe" /S')
check "  its uninstaller answers 0 (was: ${rc:-none})" test "$rc" = 0

rm -rf "$drive_c/PlantA" "$drive_c/PlantB" "$drive_c/PlantC" "$drive_c/ProgramData/KW_OCR"
for bits in 32 64; do
  for s in $SERVERS; do
    check "regsvr32 ($bits-bit) registers $s again" in_bits "$bits" register "$s"
  done
done
exit $fail
