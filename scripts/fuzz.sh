#!/usr/bin/env bash
# Builds the fuzz targets (in build-sanitize/: clang 14 with libFuzzer, ASan and
# UBSan) and runs every one, or the ones named, for SECONDS each (default
# 60), as many at a time as there are cores.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Each starts from its seeds in tests/fuzz/TARGET/corpus; what it finds new
# collects in build-sanitize/corpus/TARGET, a failing input in
# build-sanitize/crashes/TARGET, its output in build-sanitize/logs/TARGET.log.
# Leaks inside the image libraries listed in tests/fuzz/lsan.supp are not
# counted.
# Exits 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
bash scripts/setup.sh --sanitize

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in tests/fuzz/*/; do targets+=("$(basename "$dir")"); done
fi

run_one() {
  local target=$1 seconds=$2
  local max_len=4096
  [[ $target == module_file || $target == image_file ]] && max_len=16384
  mkdir -p "build-sanitize/corpus/$target" "build-sanitize/crashes/$target" build-sanitize/logs
  if build-sanitize/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="build-sanitize/crashes/$target/" \
      "build-sanitize/corpus/$target" "tests/fuzz/$target/corpus" >"build-sanitize/logs/$target.log" 2>&1; then
    echo "fuzz: $target: clean for ${seconds} s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' \
      "build-sanitize/logs/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $target: FAILED, see build-sanitize/logs/$target.log and build-sanitize/crashes/$target/" >&2
    tail -n 40 "build-sanitize/logs/$target.log" >&2
    return 1
  fi
}
export -f run_one
LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
