#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/: clang 14 with libFuzzer, ASan and
# UBSan) and runs every one, or the ones named, for SECONDS each (default
# 60), as many at a time as there are cores.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Each starts from its seeds in tests/fuzz/TARGET/corpus; what it finds new
# collects in build-fuzz/corpus/TARGET, a failing input in
# build-fuzz/crashes/TARGET, its output in build-fuzz/logs/TARGET.log.
# Exits 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
bash scripts/setup.sh --fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in tests/fuzz/*/; do targets+=("$(basename "$dir")"); done
fi

run_one() {
  local target=$1 seconds=$2
  local max_len=4096
  [[ $target == module_file || $target == image_file ]] && max_len=16384
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target" build-fuzz/logs
  if build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$target/" \
      "build-fuzz/corpus/$target" "tests/fuzz/$target/corpus" >"build-fuzz/logs/$target.log" 2>&1; then
    echo "fuzz: $target: clean for ${seconds} s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' \
      "build-fuzz/logs/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $target: FAILED, see build-fuzz/logs/$target.log and build-fuzz/crashes/$target/" >&2
    tail -n 40 "build-fuzz/logs/$target.log" >&2
    return 1
  fi
}
export -f run_one

printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
