# Sourced by the Wine test scripts: the test root that run.sh made, with the
# installed server in bin/ and the Wine prefix in pfx/.
: "${KW_WINE_ROOT:?the Wine tests run from tests/wine/run.sh, which sets KW_WINE_ROOT}"
export WINEPREFIX="$KW_WINE_ROOT/pfx"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
BIN="$KW_WINE_ROOT/bin"
# The order matters only for reading: the control needs none of them to register.
SERVERS="VSXServer.dll HmiLanguage.dll ErrMessage.dll KW_OCR.ocx"

# The Windows name of a Linux path (drive Z: is the root).
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }

register() { wine regsvr32 /s "$(winpath "$BIN/$1")"; }
unregister() { wine regsvr32 /u /s "$(winpath "$BIN/$1")"; }

fail=0
ok() { echo "ok - $*"; }
notok() { echo "not ok - $*"; fail=1; }
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then ok "$what"; else notok "$what"; fi
}
