#!/usr/bin/env bash
# The UI thread's busy time with 16 connected controls (busy_bench.exe): a
# benchmark, not a test of the suite. Run it in a test root that setup.sh
# has made, under an X display:
#   KW_WINE_ROOT=... KW_BITS=64 xvfb-run -a tests/wine/busy_bench.sh [--controls N] [--seconds S] [--rounds R] [--shown-error]
set -u
. "$(dirname "$0")/env.sh"
"$WINE" "$(winpath "$BIN/busy_bench.exe")" "$@"
