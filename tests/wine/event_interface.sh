#!/usr/bin/env bash
# The three ways to an outside object's event interface.
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/event_interface_test.exe")"
