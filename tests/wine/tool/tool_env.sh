# Sourced by the tests of kw_ocr.exe: env.sh's prefix and loader, the
# program under test ($1, a Linux path) and the Linux program to compare with.
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
EXE=$(realpath "${1:?the path of kw_ocr.exe}")
: "${KW_LINUX_OCR:?KW_LINUX_OCR names the Linux kw_ocr to compare with}"
LINUX=$KW_LINUX_OCR
SOURCES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# The Windows program, its line ends made Linux's: win ARGS... (stdout,
# stderr and the exit code as the program's)
win() {
  local rc raw=${KW_WINE_ROOT}/win-raw.$$
  "$WINE" "$EXE" "$@" >"$raw.out" 2>"$raw.err"
  rc=$?
  tr -d '\r' <"$raw.out"
  tr -d '\r' <"$raw.err" >&2
  rm -f "$raw.out" "$raw.err"
  return $rc
}
