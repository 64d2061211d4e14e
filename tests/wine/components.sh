#!/usr/bin/env bash
# The whole container test against a variable server and a language kit that
# the control was not built for: the stand-ins once more, with other class,
# interface and library identifiers, other dispatch identifiers and other
# ProgIDs, registered instead of the usual ones and named in section
# Components of the KW_OCR.ini beside KW_OCR.ocx.
set -u
. "$(dirname "$0")/env.sh"
ini="$BIN/KW_OCR.ini"
saved="$KW_WINE_ROOT/components-KW_OCR.ini"
rm -f "$saved" "$BIN/ErrMessage.log"
[ -f "$ini" ] && cp "$ini" "$saved"

check "the control's file names none of the other set's ProgIDs" \
  sh -c "! strings -el '$BIN/KW_OCR.ocx' | grep -q 'PlantVars\|PlantTexts'"
check "the usual variable server is unregistered" unregister VSXServer.dll
check "the usual language kit is unregistered" unregister HmiLanguage.dll
check "the other variable server is registered" register VSXServerAlt.dll
check "the other language kit is registered" register HmiLanguageAlt.dll
# Two of them by class identifier, with blanks around.
class_of() { reg_view "$KW_BITS" query "HKCR\\$1\\CLSID" /ve 2>/dev/null | grep -o '{[^}]*}'; }
global_class=$(class_of PlantVars.VSXGlobal)
access_class=$(class_of PlantVars.VSXDataAccess)
check "the other set's global object and data access have class identifiers" test -n "$global_class" -a -n "$access_class"
printf '[Components]\r\nGlobalObject= %s \r\nServer=PlantVars.VSXServer\r\nStation=PlantVars.VSXStation\r\nDataAccess=%s\r\nLanguageSelector=PlantTexts.HmiLangSelect\r\nIndexLabel=PlantTexts.HmiIndex\r\n' \
  "$global_class" "$access_class" >"$ini"

"$WINE" "$(winpath "$BIN/host_test.exe")" --global PlantVars.VSXGlobal --selector PlantTexts.HmiLangSelect
rc=$?
check "the container test passes against the other set" test "$rc" -eq 0
no_reports "$BIN"

check "the other variable server is unregistered" unregister VSXServerAlt.dll
check "the other language kit is unregistered" unregister HmiLanguageAlt.dll
check "the usual variable server is registered again" register VSXServer.dll
check "the usual language kit is registered again" register HmiLanguage.dll
if [ -f "$saved" ]; then mv "$saved" "$ini"; else rm -f "$ini"; fi
exit $fail
