#!/usr/bin/env bash
# Names with letters outside ASCII reach the files under a German and a C
# locale (the command line is read as UTF-16), and a failure carries the
# system's words rather than the C runtime's "Unknown error" or Wine's
# "File not found" for a name too long.
set -u
. "$(dirname "$0")/tool_env.sh"
work="$KW_WINE_ROOT/paths$KW_BITS"
rm -rf "$work"
mkdir -p "$work/Prüfung"
cp "$SOURCES/tests/scenarios/send.scn" "$work/Prüfung/ä.scn"
cd "$work"
# has_words TEXT PREFIX: the text is the prefix and some words, and not the C runtime's "Unknown error".
has_words() { [[ "$1" == "$2"?* && "$1" != *"Unknown error"* ]]; }
for lang in de_DE.UTF-8 C.UTF-8; do
  if [ "$lang" = de_DE.UTF-8 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    notok "the locale de_DE.UTF-8 is not generated (tools/install-deps.sh test makes it)"
    continue
  fi
  rm -f Prüfung/ö.svg Prüfung/ü.scenario
  out=$(LANG=$lang win scenario --trace --timeline 'Prüfung\ö.svg' 'Z:'"$(printf '%s' "$work" | tr / '\\')"'\Prüfung\ä.scn' 2>&1)
  rc=$?
  check "LANG=$lang: a scenario in Prüfung\\ä.scn runs (exit $rc)" [ "$rc" = 0 ]
  check "  its trace is there" grep -q 'ValueWithTimeout-' <<<"$out"
  check "  and its timeline is written to Prüfung\\ö.svg" test -s "Prüfung/ö.svg"
  LANG=$lang win run --ticks 2 --record 'Prüfung\ü.scenario' >/dev/null 2>&1
  check "  a session record goes to Prüfung\\ü.scenario" test -s "Prüfung/ü.scenario"
  check "  with CR LF line ends, as every text file of the Windows tool" \
    test "$(grep -c $'\r$' Prüfung/ü.scenario)" = "$(grep -c '' Prüfung/ü.scenario)"
  LANG=$lang win scenario 'Prüfung\ü.scenario' >/dev/null 2>&1
  rc=$?
  check "  and replays as a scenario (exit $rc)" [ "$rc" = 0 ]
  out=$(LANG=$lang win scenario 'Prüfung\fehlt.scn' 2>&1)
  check "  a missing file is named as given: $out" [ "$out" = 'Prüfung\fehlt.scn:0: cannot be read (no such file)' ]
  out=$(LANG=$lang win scenario --timeline 'fehlt\ö.svg' 'Prüfung\ä.scn' 2>&1)
  rc=$?
  check "  a timeline into a missing folder is refused with the system's words: $out" \
    has_words "$out" 'fehlt\ö.svg: cannot be written ('
  check "  with exit 2 (exit $rc)" [ "$rc" = 2 ]
  out=$(LANG=$lang win run --ticks 0 --record 'fehlt\r.scenario' 2>&1)
  check "  so is a record into a missing folder: $out" \
    has_words "$out" 'kw_ocr: --record: fehlt\r.scenario: '
done
# A log name part over 255 characters: Windows' words for a name too long,
# not Wine's "File not found" for it.
long=$(printf 'M%.0s' $(seq 260))
out=$(win run --name "$long" --ticks 2 2>&1 | grep 'health')
check "a log name too long is said to be one: ${out//$long/<260 M>}" grep -qF 'last log write: FAILED (File name is too long)' <<<"$out"
# README's loop over the scenarios, typed into cmd: FAILED after the one that fails, and only there.
loop="$KW_WINE_ROOT/loop$KW_BITS"
rm -rf "$loop"
mkdir -p "$loop/tests/scenarios"
cp "$EXE" "$(dirname "$EXE")"/*.dll "$loop/"
cp "$SOURCES/tests/scenarios/send.scn" "$loop/tests/scenarios/a.scn"
printf 'init 1 1 "M1"\nexpect field Schritt 99\n' >"$loop/tests/scenarios/b.scn"
cp "$SOURCES/tests/scenarios/send.scn" "$loop/tests/scenarios/c.scn"
readme_loop=$(sed -n 's/^    \(for %f in .*\)$/\1/p' "$SOURCES/README.md")
out=$(cd "$loop" && printf '%s\r\nexit\r\n' "$readme_loop" | timeout 120 "$WINE" cmd 2>&1 | tr -d '\r')
check "README's loop over the scenarios says FAILED for the failing one only: $(grep FAILED <<<"$out" | tr '\n' ' ')" \
  test "$(grep -c 'FAILED' <<<"$out")" = 1 -a "$(grep -c 'FAILED: tests\\scenarios\\b.scn' <<<"$out")" = 1

# Nothing but the named files was written here.
extra=$(find . -type f ! -path './Prüfung/*' ! -name 'OCR-M1_1.log' | head -5)
check "nothing else was written in the folder${extra:+: $extra}" [ -z "$extra" ]
exit $fail
