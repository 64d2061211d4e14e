#!/usr/bin/env bash
# The control and the kit in C:\Prüfung Größe Ω Łódź\KW OCR (unicode_folder_test.exe makes the
# folder itself: the name never passes a Linux command line, whose code
# page Wine would have to guess); this build's copy registered again after.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/unicode_folder_test.exe")"
check "the control in a folder named outside the ANSI code page passes its checks" test $? -eq 0
check "regsvr32 registers this build's KW_OCR.ocx again" register KW_OCR.ocx
check "regsvr32 registers this build's HmiLanguage.dll again" register HmiLanguage.dll
rm -rf "$WINEPREFIX"/drive_c/Pr*fung*
exit $fail
