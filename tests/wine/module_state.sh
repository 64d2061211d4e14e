#!/usr/bin/env bash
# The module-wide state across a rebuilt screen and until DllCanUnloadNow.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/module_state_test.exe")"
