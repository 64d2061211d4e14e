#!/usr/bin/env bash
# The test host kw_testhost.exe: the handshake against the stand-ins and
# against the other set named in [Components] (testhost_test.exe drives the
# window), then bad input: an unregistered ProgID in [Components], bad
# command lines, the control not registered at all.
set -u
. "$(dirname "$0")/env.sh"
ini="$BIN/KW_OCR.ini"
saved="$KW_WINE_ROOT/testhost-KW_OCR.ini"
out="$KW_WINE_ROOT/testhost$KW_BITS"
rm -rf "$saved" "$out" "$BIN/ErrMessage.log"
mkdir -p "$out"
[ -f "$ini" ] && cp "$ini" "$saved"
restore_ini() { if [ -f "$saved" ]; then cp "$saved" "$ini"; else rm -f "$ini"; fi; }
testhost() { "$WINE" "$(winpath "$BIN/kw_testhost.exe")" "$@"; }
drive() { "$WINE" "$(winpath "$BIN/testhost_test.exe")" --out "$(winpath "$out")" "$@"; }
value() { tr -d '\r' <"$1" | sed -n "s/^$2 = //p"; }

echo "# against the stand-ins"
drive --global VSXServerLib.VSXGlobal
check "the test host passes its checks against the stand-ins" test $? -eq 0
no_reports "$BIN"
cp "$out/testhost.png" "$KW_WINE_ROOT/windows-testhost.png" 2>/dev/null

echo "# against the other set, named in [Components]"
check "the usual variable server is unregistered" unregister VSXServer.dll
check "the usual language kit is unregistered" unregister HmiLanguage.dll
check "the other variable server is registered" register VSXServerAlt.dll
check "the other language kit is registered" register HmiLanguageAlt.dll
printf '[Components]\r\nGlobalObject=PlantVars.VSXGlobal\r\nServer=PlantVars.VSXServer\r\nStation=PlantVars.VSXStation\r\nDataAccess=PlantVars.VSXDataAccess\r\nLanguageSelector=PlantTexts.HmiLangSelect\r\nIndexLabel=PlantTexts.HmiIndex\r\n' >"$ini"
drive --global PlantVars.VSXGlobal
check "the test host passes its checks against the other set" test $? -eq 0
no_reports "$BIN"
check "the other variable server is unregistered" unregister VSXServerAlt.dll
check "the other language kit is unregistered" unregister HmiLanguageAlt.dll
check "the usual variable server is registered again" register VSXServer.dll
check "the usual language kit is registered again" register HmiLanguage.dll
restore_ini

echo "# a ProgID in [Components] that is not registered"
rm -f "$BIN/ErrMessage.log"
printf '[Components]\r\nGlobalObject=KwTest.NoSuchGlobal\r\n' >"$ini"
testhost --machine 7 --name Pack --exit-after 4 --values "$(winpath "$out/unregistered.txt")" 2>"$out/unregistered.err"
rc=$?
check "the program keeps running and its window ends with exit code 0" test "$rc" -eq 0
failure=$(value "$out/unregistered.txt" "Last failure")
echo "# Last failure = $failure"
check "  the panel's line names the key and the ProgID and says it is not registered" \
  grep -qF 'Last failure = CreateObject of [Components] GlobalObject = KwTest.NoSuchGlobal: 0x800401F3 the ProgID is not registered' "$out/unregistered.txt"
reports=$(value "$out/unregistered.txt" "Error reports")
logged=$(grep -c . "$BIN/ErrMessage.log" 2>/dev/null || echo 0)
check "  the stand-in error component's count ($reports) is the control's reports in its log ($logged)" \
  test -n "$reports" -a "$reports" = "$logged" -a "$logged" -gt 0
restore_ini
rm -f "$BIN/ErrMessage.log"

echo "# a global object that is not the simulated one"
printf '[Components]\r\nGlobalObject=HmiLanguageLib.HmiLangSelect\r\n' >"$ini"
testhost --machine 7 --name Pack --exit-after 4 --values "$(winpath "$out/installed.txt")" 2>"$out/installed.err"
rc=$?
check "exit code 0" test "$rc" -eq 0
check "  the panel counts it as an installed one" grep -qx 'Simulated = false' <(tr -d '\r' <"$out/installed.txt")
check "  and reads the template through a data-access object of its own" \
  grep -qx 'Template read through = data-access object' <(tr -d '\r' <"$out/installed.txt")
check "  its ReadValue failing (error 438) is the panel's last failure" \
  grep -q '^Last failure = ReadValue "Ch-1.Pack_T_OCR<.mPack_ocr_[a-z0-9_]*>": 0x800A01B6 ' <(tr -d '\r' <"$out/installed.txt")
restore_ini
rm -f "$BIN/ErrMessage.log"

echo "# bad command lines"
# Each names --exit-after, so that no message box opens.
for args in "--exit-after 9 --machine abc" "--exit-after 9 --machine 32768" "--exit-after 9 --machine -32769" \
  "--exit-after 9 --machine" "--exit-after soon" "--exit-after 9 --frobnicate"; do
  # shellcheck disable=SC2086
  testhost $args >"$out/command.out" 2>"$out/command.err"
  rc=$?
  check "'$args': exit code 2 and a one-line error ($(tr -d '\r' <"$out/command.err"))" \
    test "$rc" -eq 2 -a "$(grep -c . "$out/command.err")" -eq 1
done
testhost --machine -32768 --name Pack --exit-after 1 --values "$(winpath "$out/lowest.txt")" 2>"$out/lowest.err"
rc=$?
check "--machine -32768 is taken (exit code $rc) and reaches the PLC's names" \
  sh -c "test $rc -eq 0 && grep -qF 'Ch-1.Pack_T_OCR<.mPack_ocr_zustand-32768> = ' '$out/lowest.txt'"

echo "# outputs that cannot be written"
missing=$(winpath "$out/no/such/folder")
testhost --machine 7 --name Pack --exit-after 1 --values "$missing\\values.txt" 2>"$out/values.err"
rc=$?
echo "# $(tr -d '\r' <"$out/values.err")"
check "a values file in a missing folder: exit code 3 ($rc) and the reason on standard error" \
  sh -c "test $rc -eq 3 && grep -q '^kw_testhost: the values could not be written to .*values.txt: [A-Za-z]' '$out/values.err'"
testhost --exit-after 1 --screenshot "$missing\\shot.png" --values "$(winpath "$out/early.txt")" 2>"$out/shot.err"
rc=$?
echo "# $(tr -d '\r' <"$out/shot.err")"
check "a screenshot in a missing folder: exit code 3 ($rc) and the reason on standard error" \
  sh -c "test $rc -eq 3 && grep -q '^kw_testhost: the screenshot could not be written to .*shot.png: [A-Za-z]' '$out/shot.err'"
check "  without Init the values file cannot yet tell the global object's kind" \
  grep -qx 'Simulated = unknown' <(tr -d '\r' <"$out/early.txt")
DISPLAY= testhost --exit-after 1 2>"$out/nodisplay.err"
rc=$?
echo "# $(tr -d '\r' <"$out/nodisplay.err")"
check "no display: exit code 1 and the reason the window could not be created" \
  sh -c "test $rc -eq 1 && grep -q '^kw_testhost: the window could not be created: [A-Za-z]' '$out/nodisplay.err'"

echo "# the control not registered"
check "KW_OCR.ocx is unregistered" unregister KW_OCR.ocx
testhost --machine 7 --name Pack --exit-after 3 2>"$out/unregistered-control.err"
rc=$?
echo "# $(tr -d '\r' <"$out/unregistered-control.err")"
check "a message on standard error and exit code 1" \
  sh -c "test $rc -eq 1 && grep -q 'KW_OCR.OCR could not be created' '$out/unregistered-control.err'"
check "KW_OCR.ocx is registered again" register KW_OCR.ocx
exit $fail
