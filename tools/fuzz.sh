#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs each for a
# bounded time from a copy of its seed corpus and its kept regression inputs.
# Exits non-zero when a target crashes or an oracle fails; the input that did
# it is left in build/fuzz/artifacts/ and should go to fuzz/regressions/TARGET/.
# Usage: tools/fuzz.sh [TARGET...]   (KW_FUZZ_SECONDS: seconds per target, default 20)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${KW_FUZZ_SECONDS:-20}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" || exit 1
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
for t in "${targets[@]}"; do
  exe=build/fuzz/fuzz/fuzz_$t
  mkdir -p "$work/$t"
  cp -r "fuzz/corpus/$t/." "$work/$t/"
  echo "--- fuzz_$t for ${seconds}s"
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$t-" "$work/$t" "fuzz/regressions/$t" >"$work/$t.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work/$t.log" | tr '\n' ' '
    echo
    passed=$((passed + 1))
  else
    tail -n 40 "$work/$t.log"
    echo "fuzz_$t FAILED; the input is in $artifacts/"
    failed=$((failed + 1))
  fi
done
echo "fuzzing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
