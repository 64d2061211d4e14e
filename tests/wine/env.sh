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

# The classes branches of the registry (machine and user), for comparing
# before and after; a key that does not exist exports as the word "absent".
export_key() {  # export_key <key> <file>
  if wine reg query "$1" >/dev/null 2>&1; then
    # reg writes UTF-16; the comparison reads UTF-8.
    wine reg export "$1" "$(winpath "$2.utf16")" /y >/dev/null 2>&1 &&
      iconv -f UTF-16 -t UTF-8 "$2.utf16" >"$2" && rm -f "$2.utf16"
  else
    echo absent >"$2"
  fi
}
export_classes() {  # export_classes <path prefix of the two files>
  export_key 'HKLM\Software\Classes' "$1-machine.reg" && export_key 'HKCU\Software\Classes' "$1-user.reg"
}

fail=0
ok() { echo "ok - $*"; }
notok() { echo "not ok - $*"; fail=1; }
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then ok "$what"; else notok "$what"; fi
}
