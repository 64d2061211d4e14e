#!/usr/bin/env bash
# DllRegisterServer writes the keys of every class, its ProgID and the type
# library in this build's registry view; DllUnregisterServer takes every key
# of ours away again: the classes branches are the same as before setup.sh
# registered this build (the other build's registration, where it is there,
# untouched). A ProgID that names another class is neither removed nor
# taken by a stand-in.
set -u
. "$(dirname "$0")/env.sh"
work="$KW_WINE_ROOT/registration/$KW_BITS"
mkdir -p "$work"
ocx="$(winpath "$BIN/KW_OCR.ocx")"

# Registered by setup.sh; once more is no error.
for s in $SERVERS; do check "regsvr32 registers $s" register "$s"; done
clsid='HKCR\CLSID\{4C475CBD-F9B2-4A15-BBCF-31A55A55E73A}'
check "the class OCR is an in-process server of this build's KW_OCR.ocx ($KW_BITS-bit view)" \
  has "$clsid\\InprocServer32" "" "$ocx"
check "  and the $OTHER_BITS-bit view does not name this file" \
  eval '! has_in "$OTHER_BITS" "$clsid\\InprocServer32" "" "$ocx"'
check "apartment-threaded" has "$clsid\\InprocServer32" ThreadingModel Apartment
check "flagged as a control" has "$clsid\\Control"
check "in the control category" has "$clsid\\Implemented Categories\\{40FC6ED4-2438-11CF-A3DB-080036F12502}"
check "with its MiscStatus" has "$clsid\\MiscStatus\\1" "" 131473
check "with its type library" has "$clsid\\TypeLib" "" '{28BC0AFF-9E57-4CAF-82FD-210003285A4A}'
check "the ProgID KW_OCR.OCR names the class" has 'HKCR\KW_OCR.OCR\CLSID' "" '{4C475CBD-F9B2-4A15-BBCF-31A55A55E73A}'
check "the type library XKW_OCR 1.0 is registered for win$KW_BITS from this build's KW_OCR.ocx" \
  has "HKCR\\TypeLib\\{28BC0AFF-9E57-4CAF-82FD-210003285A4A}\\1.0\\0\\win$KW_BITS" "" "$ocx"
check "the dual interface _OCR is registered" has 'HKCR\Interface\{ABD23B8F-3096-4527-B6B3-78350092F719}' "" _OCR
check "the companions' ProgIDs are registered" has 'HKCR\VSXServerLib.VSXDataAccess\CLSID'
check "  the language kit's" has 'HKCR\HmiLanguageLib.HmiLangSelect\CLSID'
check "  the error component's" has 'HKCR\ErrMessageLib.ErrMessage\CLSID'

for s in $SERVERS; do check "regsvr32 /u unregisters $s" unregister "$s"; done
check "the classes branches can be exported again" export_classes "$work/after"
check "registering and unregistering leaves no key behind, and the other build's keys as they were" \
  same_classes "$KW_WINE_ROOT/registration/pristine$KW_BITS" "$work/after" "$work"

# The other tests need the servers registered.
for s in $SERVERS; do check "regsvr32 registers $s again" register "$s"; done

# A second copy of the build, registered after this one, serves the classes:
# unregistering this copy leaves them to it; unregistering the second
# copy then takes them away.
copy="$KW_WINE_ROOT/copy$KW_BITS"
rm -rf "$copy"
mkdir -p "$copy"
for s in $SERVERS; do cp "$BIN/$s" "$copy/"; done
copy_servers() { local s; for s in $SERVERS; do regsvr32 "$@" "$(winpath "$copy/$s")" || return 1; done; }
check "the second copy registers" copy_servers /s
for s in $SERVERS; do check "regsvr32 /u of the first copy's $s answers success" unregister "$s"; done
# One class of each DLL, the type libraries and the ProgIDs, all the second copy's.
for entry in KW_OCR.ocx:4C475CBD-F9B2-4A15-BBCF-31A55A55E73A:28BC0AFF-9E57-4CAF-82FD-210003285A4A:KW_OCR.OCR \
  VSXServer.dll:AB335D06-CFBD-41D8-B891-4DE5E79637F6::VSXServerLib.VSXGlobal \
  HmiLanguage.dll:::HmiLanguageLib.HmiLangSelect ErrMessage.dll:::ErrMessageLib.ErrMessage; do
  IFS=: read -r file class lib progid <<<"$entry"
  if [ -n "$class" ]; then class="{$class}"; else
    class=$(reg_view "$KW_BITS" query "HKCR\\$progid\\CLSID" /ve 2>/dev/null | grep -o '{[^}]*}')
  fi
  check "  the class of $progid still names the second copy's $file" \
    has "HKCR\\CLSID\\$class\\InprocServer32" "" "$(winpath "$copy/$file")"
  check "  the ProgID $progid is still there" has "HKCR\\$progid\\CLSID" "" "$class"
  [ -n "$lib" ] && check "  the type library's win$KW_BITS key still names the second copy" \
    has "HKCR\\TypeLib\\{$lib}\\1.0\\0\\win$KW_BITS" "" "$(winpath "$copy/$file")"
done
check "the second copy unregisters" copy_servers /u /s
check "  and leaves the classes branches as before this build was registered" \
  eval 'export_classes "$work/copy-after" && same_classes "$KW_WINE_ROOT/registration/pristine$KW_BITS" "$work/copy-after" "$work"'
for s in $SERVERS; do check "regsvr32 registers $s again" register "$s"; done
rm -rf "$copy"

# A ProgID of the stand-in that another class now holds (an installed
# peer's; here the class of VSXServerAlt.dll's global object): unregistering
# the stand-in leaves it as the peer wrote it, and registering it again does
# not take it back; the stand-in's class is registered under its CLSID all
# the same.
global='VSXServerLib.VSXGlobal'
ours='{AB335D06-CFBD-41D8-B891-4DE5E79637F6}'
peer='{4F9B1E62-0C3D-4A57-9E28-B7D6A5C1F037}'
peer_takes_progid() {
  reg_view "$KW_BITS" add "HKCR\\$global" /ve /d "an installed peer" /f &&
    reg_view "$KW_BITS" add "HKCR\\$global\\CLSID" /ve /d "$peer" /f
} >/dev/null
held_by_peer() { has "HKCR\\$global" "" "an installed peer" && has "HKCR\\$global\\CLSID" "" "$peer"; }
check "the ProgID $global is pointed at another class" peer_takes_progid
check "regsvr32 /u unregisters VSXServer.dll" unregister VSXServer.dll
check "  the ProgID that names another class is left as it was" held_by_peer
check "  the stand-in's class is gone" eval '! has "HKCR\\CLSID\\$ours"'
check "regsvr32 registers VSXServer.dll" register VSXServer.dll
check "  the ProgID still names the other class" held_by_peer
check "  the stand-in's class is registered under its CLSID" has "HKCR\\CLSID\\$ours\\InprocServer32" "" VSXServer.dll
check "  without naming that ProgID" eval '! has "HKCR\\CLSID\\$ours\\ProgID"'
check "  its other ProgIDs name its classes" \
  has 'HKCR\VSXServerLib.VSXServer\CLSID' "" '{8B9C7C9E-8186-45FE-84B4-9F29E494708F}'
# The ProgID back to the stand-in for the tests that follow.
reg_view "$KW_BITS" delete "HKCR\\$global" /f >/dev/null
check "regsvr32 registers VSXServer.dll again" register VSXServer.dll
check "  the ProgID names its class again" has "HKCR\\$global\\CLSID" "" "$ours"
exit $fail
