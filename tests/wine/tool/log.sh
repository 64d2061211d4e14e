#!/usr/bin/env bash
# The log under Wine: each line is one open of the file (the length for the
# limit comes from the handle that appended), counted in Wine's own trace of
# CreateFileW; a log over its limit is still reduced, one that another
# program lengthened too, at the next line.
set -u
. "$(dirname "$0")/tool_env.sh"
work="$KW_WINE_ROOT/log$KW_BITS"
rm -rf "$work"
mkdir -p "$work/logs"
cd "$work"
logs=$(winpath "$work/logs")
log=logs/OCR-M1_1.log
# A bare Init: the check of the connection fails, an error line every 11 ticks.
printf 'ini LogfilePath "%s"\ninit 1 1 "M1"\ntick 120\n' "${logs//\\/\\\\}" >lines.scn
WINEDEBUG=trace+file "$WINE" "$EXE" scenario lines.scn >lines.out 2>lines.trace
rc=$?
check "a scenario of 120 ticks after a bare Init runs (exit $rc)" [ "$rc" = 0 ]
lines=$(grep -c $'\r$' "$log" 2>/dev/null)
opens=$(grep -c 'trace:file:CreateFileW L".*\\\\OCR-M1_1\.log"' lines.trace)
check "it wrote error lines into the log ($lines)" [ "${lines:-0}" -ge 10 ]
check "one open of the log a line: $opens opens for $lines lines" [ "$opens" = "$lines" ]

# Over a limit of 1 kB the log is reduced, in the same run and afterwards
# when another program has replaced the file between two lines.
printf 'ini LogfilePath "%s"\nini LogfileSize "1"\ninit 1 1 "M1"\ntick 400\n' "${logs//\\/\\\\}" >limit.scn
rm -f "$log"
win scenario limit.scn >limit.out 2>&1
rc=$?
size=$(stat -c %s "$log" 2>/dev/null || echo 0)
# within_limit BYTES: a log that is there and not over 1 kB.
within_limit() { [ "$1" -gt 0 ] && [ "$1" -le 1024 ]; }
check "a run over the limit of 1 kB passes (exit $rc)" [ "$rc" = 0 ]
check "  and its log is reduced ($size bytes)" within_limit "$size"
check "  with the marker line" grep -q '^T; .*; File size reduced'$'\r''$' "$log"
{ head -c 5000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$log"
win scenario limit.scn >limit.out 2>&1
size=$(stat -c %s "$log" 2>/dev/null || echo 0)
check "a log that another program made 5000 bytes long is reduced at the next line ($size bytes)" within_limit "$size"
exit $fail
