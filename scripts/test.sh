#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh [--sanitize | --release]   (the builds of scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
build=build
[[ -n ${1:-} ]] && build=build-${1#--} # --release: build-release, as setup.sh names it
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
