#!/usr/bin/env bash
# The control's type library and COM object without a container.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/com_test.exe")"
