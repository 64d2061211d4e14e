#!/usr/bin/env bash
# The VBScript client under Wine's cscript.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" cscript //nologo "$(winpath "$BIN/script_test.vbs")"
