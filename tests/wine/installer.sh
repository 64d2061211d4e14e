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
  for f in KW_OCR.ocx $peers; do check "installed: $folder\\$f" test -f "$target/$folder/$f"; done
done
check "installed: the uninstaller" test -f "$target/uninstall.exe"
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

"$WINE32" "$(winpath "$target/uninstall.exe")" /S
check "the uninstaller starts silently with /S" test $? -eq 0
# It runs on from a copy of itself; its last step takes the entry away.
for _ in $(seq 120); do
  has_in 64 "$uninstall_key" || [ -f "$target/uninstall.exe" ] || break
  sleep 0.5
done
check "the Add/Remove Programs entry is gone" eval '! has_in 64 "$uninstall_key"'
check "the uninstaller is gone" test ! -e "$target/uninstall.exe"
for folder in x86 x64; do
  for f in KW_OCR.ocx $peers; do check "removed: $folder\\$f" test ! -e "$target/$folder/$f"; done
done
check "the KW_OCR.ini files and the logs are still there, byte for byte" \
  sh -c "cd '$target' && md5sum --quiet -c '$work/kept.md5'"
check "the classes branches are exported after the uninstall" export_classes "$work/after"
check "  and equal those before the setup (both views)" same_classes "$work/before" "$work/after" "$work"

# The servers of the builds for whatever runs next.
rm -rf "$target"
for bits in 32 64; do
  for s in $SERVERS; do
    check "regsvr32 ($bits-bit) registers $s again" in_bits "$bits" register "$s"
  done
done
exit $fail
