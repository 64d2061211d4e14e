# Sourced by the Wine test scripts: the test root that run.sh made, with the
# Wine prefix in pfx/ (or the one that KW_WINE_PREFIX names there, for a test
# that needs no registered build and runs beside the others) and each build
# installed in bin32/ or bin64/.
#
# KW_BITS (32 or 64, default 64) chooses the build a test runs against, and
# with it the loader, regsvr32 and the registry view: in the one WoW64
# prefix, 32-bit programs and the 32-bit regsvr32 for the 32-bit build.
: "${KW_WINE_ROOT:?the Wine tests run from tests/wine/run.sh, which sets KW_WINE_ROOT}"
export WINEPREFIX="$KW_WINE_ROOT/${KW_WINE_PREFIX:-pfx}"
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
KW_BITS=${KW_BITS:-64}
case $KW_BITS in
  32 | 64) ;;
  *) echo "KW_BITS is 32 or 64, not $KW_BITS" >&2; exit 2 ;;
esac
# Debian's wine script prefers the 32-bit loader once wine32 is installed,
# and a builtin named without a path (cscript, reg) then starts 32-bit.
wine_loader() {  # wine_loader 32|64
  local loader=/usr/lib/wine/wine
  [ "$1" = 64 ] && loader=/usr/lib/wine/wine64
  if [ -x "$loader" ]; then echo "$loader"; else command -v "wine$([ "$1" = 64 ] && echo 64)" || echo wine; fi
}
WINE=$(wine_loader "$KW_BITS")
# This bitness's system folder as its own programs see it.
if [ "$KW_BITS" = 32 ]; then SYSDIR='C:\windows\syswow64'; else SYSDIR='C:\windows\system32'; fi
OTHER_BITS=$((96 - KW_BITS))
BIN="$KW_WINE_ROOT/bin$KW_BITS"
# The order matters only for reading: the control needs none of them to register.
SERVERS="VSXServer.dll HmiLanguage.dll ErrMessage.dll KW_OCR.ocx"

# The Windows name of a Linux path (drive Z: is the root).
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }

regsvr32() { "$WINE" "$SYSDIR\\regsvr32.exe" "$@"; }
register() { regsvr32 /s "$(winpath "$BIN/$1")"; }
unregister() { regsvr32 /u /s "$(winpath "$BIN/$1")"; }
# Runs one of these functions for the other build: in_bits 32|64 register X.dll
KW_ENV_SH=${BASH_SOURCE[0]}
in_bits() {
  local bits=$1
  shift
  KW_BITS=$bits bash -c '. "$0"; "$@"' "$KW_ENV_SH" "$@"
}
# reg in a named view, run as a program of that bitness (a 64-bit reg
# asked for the 32-bit view misses the keys the views share): reg_view 32|64 query KEY ...
reg_view() {
  local view=$1 command=$2
  shift 2
  "$(wine_loader "$view")" reg "$command" "$@" "/reg:$view"
}
# Whether a key (and a value of it, containing a text) is there in this build's view.
# reg prints its "Unable to find" on standard output: its exit code decides.
# A failed one leaves reg's answer in KW_LAST_QUERY, which a failed check prints.
has_in() {  # has_in <view> <key> [<value name, "" for the default> [<text>]]
  local out rc
  out=$(reg_view "$1" query "$2" ${3:+/v "$3"} 2>&1)
  rc=$?
  if [ $rc -eq 0 ] && printf '%s' "$out" | grep -qF -- "${4:-}"; then return 0; fi
  KW_LAST_QUERY="reg query $2${3:+ /v $3} in the $1-bit view answered $rc: $(printf '%s' "$out" | tr -s '\r\n' '  ')"
  return 1
}
has() { has_in "$KW_BITS" "$@"; }

# The classes branches of the registry (machine and user), for comparing
# before and after; a key that does not exist exports as the word "absent".
# The 64-bit view holds the 32-bit one under Wow6432Node: one export has both.
export_key() {  # export_key <key> <file>
  rm -f "$2.utf16"
  if reg_view 64 export "$1" "$(winpath "$2.utf16")" /y >/dev/null 2>&1; then
    # reg writes UTF-16; the comparison reads UTF-8.
    iconv -f UTF-16 -t UTF-8 "$2.utf16" >"$2" && rm -f "$2.utf16"
  elif ! has_in 64 "$1"; then
    echo absent >"$2"
  else
    return 1
  fi
}
export_classes() {  # export_classes <path prefix of the two files>
  export_key 'HKLM\Software\Classes' "$1-machine.reg" && export_key 'HKCU\Software\Classes' "$1-user.reg"
}
# Compares two exports; prints what differs.
same_classes() {  # same_classes <prefix before> <prefix after> <folder for the diffs>
  local machine user
  diff -u "$1-machine.reg" "$2-machine.reg" >"$3/machine.diff"
  machine=$?
  diff -u "$1-user.reg" "$2-user.reg" >"$3/user.diff"
  user=$?
  [ "$machine" -eq 0 ] && [ "$user" -eq 0 ] && return 0
  cat "$3/machine.diff" "$3/user.diff" | grep '^[+-][^+-]' | head -40
  return 1
}

fail=0
ok() { echo "ok - $*"; }
notok() { echo "not ok - $*"; fail=1; }
check() {  # check "what" command...
  local what=$1
  shift
  KW_LAST_QUERY=""
  if "$@"; then
    ok "$what"
  else
    notok "$what"
    [ -n "$KW_LAST_QUERY" ] && echo "# $KW_LAST_QUERY"
  fi
  KW_LAST_QUERY=""
}

# The stand-in error component writes every report to ErrMessage.log beside it.
no_reports() {  # no_reports <folder>
  if [ -s "$1/ErrMessage.log" ]; then
    notok "no unexpected error was reported; the reports:"
    cat "$1/ErrMessage.log"
  else
    ok "no unexpected error was reported"
  fi
}
