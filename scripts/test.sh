#!/usr/bin/env bash
# Sets up, builds and runs every test.   scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
build=build
[[ ${1:-} == --sanitize ]] && build=build-sanitize
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
