#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh [--sanitize | --thread | --release]   (the builds of scripts/setup.sh;
#   under --thread a ThreadSanitizer report fails its test)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
build=build
[[ -n ${1:-} ]] && build=build-${1#--} # --release: build-release, --thread: build-thread, as setup.sh names them
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
