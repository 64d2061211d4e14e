#!/usr/bin/env bash
# Outside objects without an event interface: the control goes on, its log says so once.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/no_events_test.exe")"
