#!/usr/bin/env bash
# The control's life a thousand times in the container, with failures of
# the simulated server planned at random (KW_SOAK_SEED, default 1): no
# server object left, no GDI or USER object or private memory gained.
set -u
. "$(dirname "$0")/env.sh"
# The simulated server keeps its last calls only, so that its own history
# does not count as the control's memory.
KW_SIM_HISTORY_BYTES=16384 "$WINE" "$(winpath "$BIN/soak_test.exe")" --seed "${KW_SOAK_SEED:-1}"
