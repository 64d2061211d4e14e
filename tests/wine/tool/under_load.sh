#!/usr/bin/env bash
# Runs a command RUNS times in a row beside one busy loop per core, and stops
# at its first failure: a test that fails under load has a fault to find.
# The loops end by their process ids when this script ends, and by
# themselves after LIMIT seconds whatever happens.
#   under_load.sh RUNS LIMIT COMMAND...
set -u
runs=$1
limit=$2
shift 2
loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop_loops EXIT
for _ in $(seq "$(nproc)"); do
  timeout "$limit" bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "busy loops: ${loops[*]}"
for run in $(seq "$runs"); do
  start=$(date +%s)
  if ! "$@"; then
    echo "run $run of $runs FAILED after $(($(date +%s) - start)) s (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    exit 1
  fi
  echo "run $run of $runs passed in $(($(date +%s) - start)) s (load: $(cut -d' ' -f1-3 /proc/loadavg))"
done
echo "$runs runs in a row passed"
