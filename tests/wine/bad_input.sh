#!/usr/bin/env bash
# Outside classes in [Components] that the control cannot use. Each takes
# the failure path of its operation: the connection step ends its attempt as
# error 4 without a report, any other call is reported; the host lives on.
set -u
. "$(dirname "$0")/env.sh"
ini="$BIN/KW_OCR.ini"
saved="$KW_WINE_ROOT/bad_input-KW_OCR.ini"
rm -f "$saved"
[ -f "$ini" ] && cp "$ini" "$saved"

# entries of [Components] | what is reported (a pattern of ErrMessage.log, or "nothing") | what it shows
cases=(
  'Server=KwTest.UnregisteredServer|nothing|an unregistered server class ends each attempt as error 4, silently'
  'Station=ErrMessageLib.ErrMessage|nothing|a station class without Start (unknown name) ends the attempt as error 4, silently'
  'GlobalObject=HmiLanguageLib.HmiLangSelect\r\nServer=KwTest.UnregisteredServer|^438	|a global object without ReadValue and WriteValue is reported as error 438'
  "GlobalObject=No.Such.Global\\r\\nServer=KwTest.UnregisteredServer|	cannot create 'No.Such.Global' (\\[Components\\] GlobalObject): |a global object that cannot be created is reported with its ProgID and key"
  'GlobalObject={00000000-1111-2222-3333-444444444444}\r\nServer=KwTest.UnregisteredServer|	cannot create .{00000000-1111-2222-3333-444444444444}. (\[Components\] GlobalObject): |  and one named by an unregistered class identifier with that identifier'
)
for row in "${cases[@]}"; do
  IFS='|' read -r entries reported what <<<"$row"
  rm -f "$BIN/ErrMessage.log"
  printf "[Components]\r\n$entries\r\n" >"$ini"
  echo "# $what"
  "$WINE" "$(winpath "$BIN/host_test.exe")" --missing-server >"$KW_WINE_ROOT/bad_input.out" 2>&1
  rc=$?
  grep -v '^ok - ' "$KW_WINE_ROOT/bad_input.out"
  check "$what: the host program passes its checks" test "$rc" -eq 0
  if [ "$reported" = nothing ]; then
    check "  and nothing is reported" test ! -s "$BIN/ErrMessage.log"
  else
    check "  and the report carries it" grep -q "$reported" "$BIN/ErrMessage.log"
  fi
done

if [ -f "$saved" ]; then mv "$saved" "$ini"; else rm -f "$ini"; fi
exit $fail
