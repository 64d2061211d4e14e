#!/usr/bin/env bash
# The control's window region, Draw and the caller's DC, EnumAdvise and
# re-activation after a lost window, in our own OLE container.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/clip_test.exe")"
