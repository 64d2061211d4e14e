#!/usr/bin/env bash
# kw_ocr.exe against the Linux program on the same inputs, in the same
# folder with the same relative names: the exit code, standard output and
# standard error must be the same. Every scenario with --trace and
# --timeline (the picture the same apart from its title), the runner's
# errors, plc-map, the options; then run --ticks 8 reaches state 3.
set -u
. "$(dirname "$0")/tool_env.sh"
work="$KW_WINE_ROOT/compare$KW_BITS"
rm -rf "$work"
mkdir -p "$work"
cp -r "$SOURCES/tests/scenarios/." "$work/"
cd "$work"
# One byte over the limit of a scenario file.
head -c $((4 * 1024 * 1024)) /dev/zero | tr '\0' '#' >too_large.scn
echo >>too_large.scn

same() {  # same "what" ARGS...: both programs, compared
  local what=$1
  shift
  local o=$work/out
  "$LINUX" "$@" >"$o.lin" 2>"$o.lin-err"
  local lrc=$?
  win "$@" >"$o.win" 2>"$o.win-err"
  local wrc=$?
  if [ "$lrc" = "$wrc" ] && cmp -s "$o.lin" "$o.win" && cmp -s "$o.lin-err" "$o.win-err"; then
    ok "$what (exit $wrc)"
  else
    notok "$what: exit $wrc, Linux $lrc"
    diff "$o.lin" "$o.win" | head -10
    diff "$o.lin-err" "$o.win-err" | head -10
  fi
}

for f in *.scn; do
  [ "$f" = too_large.scn ] && continue
  name=${f%.scn}
  same "scenario $name with --trace" scenario --trace --timeline "$name.svg" "$f"
  mv "$name.svg" "win-$name.svg" 2>/dev/null
  "$LINUX" scenario --timeline "$name.svg" "$f" >/dev/null 2>&1
  if [ -s "win-$name.svg" ] && diff <(grep -v '<title>[^<]*</title>$' "$name.svg") \
    <(grep -v '<title>[^<]*</title>$' "win-$name.svg") >/dev/null; then
    ok "  its timeline is the same"
  else
    notok "  its timeline differs or is missing"
  fi
done
for folder in runner timeline; do
  cd "$folder"
  for f in *.scn; do same "scenario $folder/$f" scenario --trace "$f"; done
  cd ..
done
same "a missing file" scenario no_such_file.scn
same "a folder" scenario runner
same "a file over its limit" scenario too_large.scn
same "plc-map" plc-map --name M1 --machine 1 --base 100
same "plc-map with text registers" plc-map --name Presse --machine 7 --base 300 --text-registers 4
same "plc-map without a name" plc-map --machine 1 --base 100
same "--help" --help
same "--version" --version
same "scenario --help" scenario --help
same "no command" 
same "an unknown command" frob
same "scenario without a file" scenario
same "two scenario files" scenario a.scn b.scn
same "an unknown option" scenario --fast a.scn
same "a bad machine number" run --machine abc
same "a value missing" run --ticks
same "an unknown run option" run --fast
same "a missing INI file" run --ini settings.txt
same "--texts naming a folder" run --texts runner --ticks 0
same "--record with --plc" run --plc modbus://127.0.0.1:1 --plc-map m.map --record r.scenario
same "a --timeline without a value" scenario --timeline

# Windows devices, refused as Linux refuses /dev/zero.
for device in NUL CON 'nul.txt'; do
  out=$(win scenario "$device" 2>&1)
  rc=$?
  check "the device $device is refused: $out" [ "$rc" = 2 ] && [ "$out" = "$device:0: is not a regular file" ]
done
out=$(win run --ini CON 2>&1)
check "--ini CON is refused: $out" [ "$out" = "kw_ocr: --ini: CON: is not a regular file" ]

# Output into a file: the final view after the ticks, as on Linux.
win run --ticks 8 >run.out 2>run.err
rc=$?
check "run --ticks 8 ends with 0 (exit $rc)" [ "$rc" = 0 ]
check "  and shows state 3" grep -qE 'state +i2:3 ' run.out
check "  and the log beside it" test -s OCR-M1_1.log
# No console to draw in (output into a file) and no --ticks: the same final view.
win run >run-file.out 2>run-file.err
rc=$?
check "run with its output in a file ends with 0 (exit $rc)" [ "$rc" = 0 ]
check "  and prints the final view as text" grep -qE 'state +i2:3 ' run-file.out
# A KW_OCR.ini copied from a panel is Windows-1252: its LogfilePath with an umlaut is found.
mkdir -p panel/Zähler
printf '; Pr\xfcfstand\r\n[General]\r\nLogfilePath=Z\xe4hler\r\nTimerTestConnection=2\r\n' >panel/KW_OCR.ini
(
  cd panel || exit 1
  win run --ticks 2 >run.out 2>run.err
  rc=$?
  check "run with a Windows-1252 KW_OCR.ini ends with 0 (exit $rc)" [ "$rc" = 0 ]
  check "  and warns of nothing: $(head -c 200 run.err)" [ ! -s run.err ]
  check "  the health line names the encoding" grep -q 'KW_OCR.ini (Windows-1252)' run.out
  check "  the log is in the folder with the umlaut" test -s "Zähler/OCR-M1_1.log"
  exit $fail
) || fail=1
exit $fail
