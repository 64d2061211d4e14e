#!/usr/bin/env bash
# The kit's controls on the surface (kit_controls_test.exe), with the usual
# kit and with the other set named in section Components of KW_OCR.ini.
set -u
. "$(dirname "$0")/env.sh"
ini="$BIN/KW_OCR.ini"
saved="$KW_WINE_ROOT/kit-KW_OCR.ini"
rm -f "$saved"
[ -f "$ini" ] && cp "$ini" "$saved"

"$WINE" "$(winpath "$BIN/kit_controls_test.exe")"
check "the kit's controls pass their checks with the usual kit" test $? -eq 0

check "the usual language kit is unregistered" unregister HmiLanguage.dll
check "the other language kit is registered" register HmiLanguageAlt.dll
printf '[Components]\r\nLanguageSelector=PlantTexts.HmiLangSelect\r\nIndexLabel=PlantTexts.HmiIndex\r\n' >"$ini"
"$WINE" "$(winpath "$BIN/kit_controls_test.exe")" --selector PlantTexts.HmiLangSelect --kit-dll HmiLanguageAlt.dll
check "the kit's controls pass their checks with the other kit" test $? -eq 0
check "the other language kit is unregistered" unregister HmiLanguageAlt.dll
check "the usual language kit is registered again" register HmiLanguage.dll
if [ -f "$saved" ]; then mv "$saved" "$ini"; else rm -f "$ini"; fi
exit $fail
