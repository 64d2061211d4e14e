#!/usr/bin/env bash
# Builds the control with its simulated host and starts it in the folder it
# was called from, so that relative names (--ini, --texts, --record) and the
# log are the caller's: ./run.sh [kw_ocr run options]
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$repo"
  tools/install-deps.sh run
  cmake --preset default >/dev/null
  cmake --build --preset default --target kw_ocr
) >&2
exec "$repo/build/default/host/kw_ocr" run "$@"
