#!/usr/bin/env bash
# Builds the control with its simulated host and starts it: ./run.sh [kw_ocr run options]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target kw_ocr
exec build/default/host/kw_ocr run "$@"
