#!/usr/bin/env bash
# The setup program's round trip, once for both builds: with the servers
# that setup.sh registered taken away again, a silent install with the
# simulated peers registers the control and the peers in both registry
# views from the installation folder and enters it in Add/Remove Programs;
# the container test passes against the installed files for a 32-bit and a
# 64-bit host; the silent uninstall leaves the classes branches as in the
# fresh prefix and keeps a KW_OCR.ini and the logs, byte for byte.
# Needs KW_SETUP_EXE (run.sh builds it with installer/build.sh).
set -u
. "$(dirname "$0")/env.sh"
: "${KW_SETUP_EXE:?run.sh builds the setup program and names it in KW_SETUP_EXE}"
work="$KW_WINE_ROOT/installer"
rm -rf "$work"
mkdir -p "$work"
WINE32=$(wine_loader 32)
target="$WINEPREFIX/drive_c/Program Files/KW_OCR"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KW_OCR'
clsid='HKCR\CLSID\{4C475CBD-F9B2-4A15-BBCF-31A55A55E73A}'
typelib='HKCR\TypeLib\{28BC0AFF-9E57-4CAF-82FD-210003285A4A}\1.0\0'
peers="VSXServer.dll HmiLanguage.dll ErrMessage.dll"
programs="kw_testhost.exe kw_ocr.exe libmodbus-5.dll libmodbus-COPYING.LESSER.txt"
startmenu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KW_OCR"
# A shortcut's target, as the link file holds it (its path in UTF-16).
links_to() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = sys.argv[2]
sys.exit(0 if n.encode("utf-16-le") in d or n.encode() in d else 1)' "$1" "$2"
}
unregister_builds() {
  local bits s
  for bits in 32 64; do
    for s in $SERVERS; do in_bits "$bits" unregister "$s" || return 1; done
  done
}

check "the servers that setup.sh registered are unregistered again" unregister_builds
check "the classes branches are exported" export_classes "$work/before"
# Wine's own script host registers its library on its first run: the
# comparison is with the prefix as it was just before the setup, free of ours.
check "  and hold no key of ours" eval '! grep -qiE "KW_OCR|VSXServerLib|HmiLanguageLib|ErrMessageLib|4C475CBD-F9B2" "$work"/before-*.reg'

"$WINE32" "$(winpath "$KW_SETUP_EXE")" /S /SIMPEERS
check "the setup runs silently with /S /SIMPEERS and ends with exit code 0" test $? -eq 0
for folder in x86 x64; do
  for f in KW_OCR.ocx $programs $peers; do check "installed: $folder\\$f" test -f "$target/$folder/$f"; done
done
check "installed: the uninstaller" test -f "$target/uninstall.exe"
check "installed: console.cmd" test -f "$target/console.cmd"
check "the Start menu has \"KW_OCR test host\", the 64-bit one" \
  links_to "$startmenu/KW_OCR test host.lnk" 'x64\kw_testhost.exe'
check "  and \"KW_OCR test host (32-bit)\"" links_to "$startmenu/KW_OCR test host (32-bit).lnk" 'x86\kw_testhost.exe'
check "  both with --sim-ready, since the simulated peers were installed" \
  eval 'links_to "$startmenu/KW_OCR test host.lnk" --sim-ready && links_to "$startmenu/KW_OCR test host (32-bit).lnk" --sim-ready'
check "the Start menu has \"KW_OCR console\", a console in console.cmd" \
  eval 'links_to "$startmenu/KW_OCR console.lnk" cmd.exe && links_to "$startmenu/KW_OCR console.lnk" "KW_OCR\\console.cmd"'
# What the console entry gives a user: kw_ocr on the path, in Documents\KW_OCR
# of the user, made when missing (a profile folder of the test's own).
mkdir -p "$work/console"
printf '@echo off\r\nset "USERPROFILE=%%~dp0profile"\r\ncall "C:\\Program Files\\KW_OCR\\console.cmd"\r\ncd\r\nkw_ocr --version\r\n' \
  >"$work/console/try.cmd"
"$WINE32" cmd /c "$(winpath "$work/console/try.cmd")" >"$work/console/out.txt" 2>&1
check "  it makes Documents\\KW_OCR of the user and works there" \
  eval 'test -d "$work/console/profile/Documents/KW_OCR" && grep -q "profile\\\\Documents\\\\KW_OCR" "$work/console/out.txt"'
check "  where kw_ocr answers from the installation" grep -q "^kw_ocr [0-9]" "$work/console/out.txt"
for bits in 32 64; do
  folder=x64
  [ "$bits" = 32 ] && folder=x86
  file="C:\\Program Files\\KW_OCR\\$folder\\KW_OCR.ocx"
  check "the class OCR is registered in the $bits-bit view from $folder\\KW_OCR.ocx" \
    has_in "$bits" "$clsid\\InprocServer32" "" "$file"
  check "  the type library's win$bits key names $folder\\KW_OCR.ocx" has_in "$bits" "$typelib\\win$bits" "" "$file"
  check "  the simulated variable server is registered from $folder" \
    has_in "$bits" 'HKCR\CLSID\{AB335D06-CFBD-41D8-B891-4DE5E79637F6}\InprocServer32' "" "KW_OCR\\$folder\\VSXServer.dll"
  check "  the ProgIDs KW_OCR.OCR and VSXServerLib.VSXGlobal" \
    eval "has_in $bits 'HKCR\\KW_OCR.OCR\\CLSID' && has_in $bits 'HKCR\\VSXServerLib.VSXGlobal\\CLSID'"
done
for value in DisplayName:KW_OCR DisplayVersion:"$(basename "$KW_SETUP_EXE" | sed -E 's/KW_OCR-(.*)-setup.exe/\1/')" \
  Publisher:KW UninstallString:'uninstall.exe"' QuietUninstallString:'uninstall.exe" /S'; do
  check "Add/Remove Programs: ${value%%:*} is ${value#*:}" has_in 64 "$uninstall_key" "${value%%:*}" "${value#*:}"
done

# The container test against the installed files, from a 32-bit and a
# 64-bit host beside them (host_test writes its KW_OCR.ini and log there).
for bits in 32 64; do
  folder=x64
  [ "$bits" = 32 ] && folder=x86
  cp "$KW_WINE_ROOT/bin$bits/host_test.exe" "$target/$folder/"
  rm -f "$target/$folder/ErrMessage.log"
  "$(wine_loader "$bits")" "$(winpath "$target/$folder/host_test.exe")" >"$work/host$bits.log" 2>&1
  rc=$?
  check "the container test passes against the installed $folder files ($bits-bit host)" test "$rc" -eq 0
  [ "$rc" -eq 0 ] || grep '^not ok' "$work/host$bits.log"
  check "  no unexpected error was reported" test ! -s "$target/$folder/ErrMessage.log"
  rm -rf "$target/$folder/host_test.exe" "$target/$folder/log folder" "$target/$folder/ErrMessage.log"
done

# What the user and the control wrote in the installation folders.
for folder in x86 x64; do
  printf '; kept by the plant\r\n' >>"$target/$folder/KW_OCR.ini"
  printf '2026-12-23 10:00:00; S; Pack_OCR_7; Start\r\n' >"$target/$folder/OCR-Pack_7.log"
  printf 'a report\r\n' >"$target/$folder/ErrMessage.log"
done
(cd "$target" && md5sum x86/KW_OCR.ini x86/OCR-Pack_7.log x86/ErrMessage.log x64/KW_OCR.ini x64/OCR-Pack_7.log \
  x64/ErrMessage.log >"$work/kept.md5")

# By the folder's own name: the uninstaller knows its installation by it.
"$WINE32" 'C:\Program Files\KW_OCR\uninstall.exe' /S
check "the uninstaller starts silently with /S" test $? -eq 0
# It runs on from a copy of itself; its last step takes the entry away.
for _ in $(seq 120); do
  has_in 64 "$uninstall_key" || [ -f "$target/uninstall.exe" ] || break
  sleep 0.5
done
check "the Add/Remove Programs entry is gone" eval '! has_in 64 "$uninstall_key"'
check "the uninstaller is gone" test ! -e "$target/uninstall.exe"
for folder in x86 x64; do
  for f in KW_OCR.ocx $programs $peers; do check "removed: $folder\\$f" test ! -e "$target/$folder/$f"; done
done
check "the Start-menu entries are gone" test ! -e "$startmenu"
check "console.cmd is gone" test ! -e "$target/console.cmd"
check "the KW_OCR.ini files and the logs are still there, byte for byte" \
  sh -c "cd '$target' && md5sum --quiet -c '$work/kept.md5'"
check "the classes branches are exported after the uninstall" export_classes "$work/after"
check "  and equal those before the setup (both views)" same_classes "$work/before" "$work/after" "$work"

# Runs a setup or uninstaller of ours with its command line as it stands
# and gives its full exit code (3010 does not fit a Linux exit status).
HOLDER="$(winpath "$KW_WINE_ROOT/bin32/holder.exe")"
run_setup() {  # run_setup <Windows command line>
  KW_COMMAND="$1" "$WINE32" "$HOLDER" run 2>>"$work/run.log" | tr -d '\r' | sed -n 's/^exit code //p'
}
setup_win=$(winpath "$KW_SETUP_EXE")
# Whether every class of the four files is registered from a folder, both views.
registered_from() {  # registered_from <Windows folder>
  local bits folder class
  for bits in 32 64; do
    folder=x64
    [ "$bits" = 32 ] && folder=x86
    for class in 4C475CBD-F9B2-4A15-BBCF-31A55A55E73A:KW_OCR.ocx AB335D06-CFBD-41D8-B891-4DE5E79637F6:VSXServer.dll \
      "$(class_of HmiLanguageLib.HmiLangSelect)":HmiLanguage.dll "$(class_of ErrMessageLib.ErrMessage)":ErrMessage.dll; do
      has_in "$bits" "HKCR\\CLSID\\{${class%%:*}}\\InprocServer32" "" "$1\\$folder\\${class#*:}" || return 1
    done
  done
}
class_of() { reg_view 64 query "HKCR\\$1\\CLSID" /ve 2>/dev/null | grep -o '{[^}]*}' | tr -d '{}'; }
entry_names() { has_in 64 "$uninstall_key" InstallLocation "$1"; }

# The setup repeated under load, one busy loop per core (niced, so that the
# machine's other work goes on): each run answers 0 with every class
# registered, or says by its exit code that it did not.
spinners=()
for _ in $(seq "$(nproc)"); do
  nice -n 10 sh -c 'while :; do :; done' &
  spinners+=($!)
done
started=$(date +%s)
for run in $(seq 10); do
  rc=$(run_setup "$setup_win /S /SIMPEERS")
  if [ "$rc" = 0 ]; then
    check "under load, setup run $run answers 0 and every class is registered from the installation" \
      registered_from 'C:\Program Files\KW_OCR'
  else
    notok "under load, setup run $run answers 0 (exit code ${rc:-none})"
  fi
done
kill "${spinners[@]}"
wait "${spinners[@]}" 2>/dev/null
echo "# 10 setups under load: $(($(date +%s) - started)) s"

# An upgrade while processes hold installed files (the 64-bit control, the
# 32-bit variable server): the held files are replaced and registered at
# the next restart, the setup answers 3010.
stop="$work/stop"
hold() {  # hold <bits> <Windows file>...: starts a holder, its pid in held
  local bits=$1
  shift
  rm -f "$stop"
  "$(wine_loader "$bits")" "$(winpath "$KW_WINE_ROOT/bin$bits/holder.exe")" hold "$(winpath "$stop")" "$@" \
    >"$work/holder$bits.log" 2>&1 &
  held+=($!)
  for _ in $(seq 100); do
    grep -qs holding "$work/holder$bits.log" && return 0
    sleep 0.1
  done
  return 1
}
release() {
  touch "$stop"
  wait "${held[@]}"
  held=()
}
held=()
for f in x64/KW_OCR.ocx x86/VSXServer.dll; do printf 'old' >>"$target/$f"; done
(cd "$target" && md5sum x64/KW_OCR.ocx x86/VSXServer.dll >"$work/old.md5")
check "a 64-bit process holds x64\\KW_OCR.ocx" hold 64 'C:\Program Files\KW_OCR\x64\KW_OCR.ocx'
check "a 32-bit process holds x86\\VSXServer.dll" hold 32 'C:\Program Files\KW_OCR\x86\VSXServer.dll'
rc=$(run_setup "$setup_win /S /SIMPEERS")
check "the setup over files in use answers 3010, restart needed (was: ${rc:-none})" test "$rc" = 3010
check "  the files in use are the old ones still" sh -c "cd '$target' && md5sum --quiet -c '$work/old.md5'"
check "  the new ones wait beside them" eval 'test -f "$target/x64/KW_OCR.ocx.new" && test -f "$target/x86/VSXServer.dll.new"'
check "  their registration waits in RunOnce" \
  has_in 64 'HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce' "KW_OCR x64 KW_OCR.ocx" 'System32\regsvr32.exe" /s "C:\Program Files\KW_OCR\x64\KW_OCR.ocx"'
check "  the other files are replaced" cmp -s "$target/x86/KW_OCR.ocx" "$KW_WINE_ROOT/bin32/KW_OCR.ocx"

# Uninstalling while the files are held: refused, nothing changed. Run in
# place (_?=) so that its exit code is its own, not that of the copy it
# would start.
check "the classes branches are exported before the refused uninstall" export_classes "$work/held"
(cd "$target" && find . -type f | sort | xargs md5sum >"$work/tree.md5")
rc=$(run_setup "\"C:\Program Files\KW_OCR\uninstall.exe\" /S _?=C:\Program Files\KW_OCR")
check "the uninstaller refuses while files are in use: exit code 4 (was: ${rc:-none})" test "$rc" = 4
check "  every file is still there, unchanged" sh -c "cd '$target' && find . -type f | sort | xargs md5sum | cmp -s - '$work/tree.md5'"
check "  the Add/Remove entry is still there" has_in 64 "$uninstall_key" DisplayName KW_OCR
check "  the classes branches are as before" \
  eval 'export_classes "$work/held-after" && same_classes "$work/held" "$work/held-after" "$work"'

check "the holders end" release
check "wineboot -r restarts the prefix" "$(wine_loader 64)" wineboot -r
for bits in 32 64; do
  folder=x64
  [ "$bits" = 32 ] && folder=x86
  for f in KW_OCR.ocx VSXServer.dll; do
    check "after the restart, $folder\\$f is the new file" cmp -s "$target/$folder/$f" "$KW_WINE_ROOT/bin$bits/$f"
  done
done
check "  nothing waits beside them" eval '! ls "$target"/x*/*.new 2>/dev/null | grep -q .'
check "  RunOnce holds nothing of ours" eval '! has_in 64 "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce" "KW_OCR x64 KW_OCR.ocx"'
check "  every class is registered from the installation" registered_from 'C:\Program Files\KW_OCR'

# One installation per system. Without /D= a setup goes where the earlier
# one is; with another folder it removes the earlier one first, keeping what
# the plant wrote there.
plant_a="$WINEPREFIX/drive_c/PlantA/KW_OCR"
plant_b="$WINEPREFIX/drive_c/PlantB/KW_OCR"
rm -rf "$WINEPREFIX/drive_c/PlantA" "$WINEPREFIX/drive_c/PlantB"
rc=$(run_setup "$setup_win /S /SIMPEERS /D=C:\PlantA\KW_OCR")
check "a setup to C:\\PlantA\\KW_OCR answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  the files in C:\\Program Files\\KW_OCR are gone" eval '! ls "$target"/x*/*.ocx "$target/uninstall.exe" 2>/dev/null | grep -q .'
check "  its KW_OCR.ini and the logs there kept" sh -c "cd '$target' && md5sum --quiet -c '$work/kept.md5'"
check "  registered from C:\\PlantA\\KW_OCR" registered_from 'C:\PlantA\KW_OCR'
check "  the entry names C:\\PlantA\\KW_OCR" entry_names 'C:\PlantA\KW_OCR'
printf '; plant A\r\n' >"$plant_a/x86/KW_OCR.ini"
rc=$(run_setup "$setup_win /S /SIMPEERS /D=C:\PlantB\KW_OCR")
check "a setup to C:\\PlantB\\KW_OCR answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  registered from C:\\PlantB\\KW_OCR" registered_from 'C:\PlantB\KW_OCR'
check "  the entry names C:\\PlantB\\KW_OCR" entry_names 'C:\PlantB\KW_OCR'
check "  A's files are gone, its KW_OCR.ini kept" \
  eval '! ls "$plant_a"/x*/*.ocx "$plant_a/uninstall.exe" 2>/dev/null | grep -q . && test -f "$plant_a/x86/KW_OCR.ini"'
rc=$(run_setup "$setup_win /S /SIMPEERS")
check "a setup without /D= answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  and stays in C:\\PlantB\\KW_OCR" eval 'entry_names "C:\\PlantB\\KW_OCR" && ! ls "$plant_a"/x*/*.ocx "$target"/x*/*.ocx 2>/dev/null | grep -q .'
# A copy of A left behind (its files and its uninstaller): its uninstaller
# takes only its own files away.
for folder in x86 x64; do mkdir -p "$plant_a/$folder" && cp "$plant_b/$folder"/*.ocx "$plant_b/$folder"/*.dll "$plant_a/$folder/"; done
cp "$plant_b/uninstall.exe" "$plant_a/"
rc=$(run_setup "\"C:\PlantA\KW_OCR\uninstall.exe\" /S _?=C:\PlantA\KW_OCR")
check "the uninstaller of the copy in C:\\PlantA answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  its files are gone" eval '! ls "$plant_a"/x*/*.ocx "$plant_a"/x*/*.dll 2>/dev/null | grep -q .'
check "  B's registration stays" registered_from 'C:\PlantB\KW_OCR'
check "  and B's entry" entry_names 'C:\PlantB\KW_OCR'
rc=$(run_setup "\"C:\PlantB\KW_OCR\uninstall.exe\" /S _?=C:\PlantB\KW_OCR")
check "B's uninstaller answers 0 (was: ${rc:-none})" test "$rc" = 0
check "  the entry is gone" eval '! has_in 64 "$uninstall_key"'
check "  the classes branches equal those before the first setup" \
  eval 'export_classes "$work/final" && same_classes "$work/before" "$work/final" "$work"'
rm -rf "$WINEPREFIX/drive_c/PlantA" "$WINEPREFIX/drive_c/PlantB"

# The servers of the builds for whatever runs next.
rm -rf "$target"
for bits in 32 64; do
  for s in $SERVERS; do
    check "regsvr32 ($bits-bit) registers $s again" in_bits "$bits" register "$s"
  done
done
exit $fail
