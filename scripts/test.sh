#!/usr/bin/env bash
# Sets up, builds and runs every test, or those of some folders.
#   scripts/test.sh [--sanitize | --thread | --release [FOLDER...]]   (the
#   builds of scripts/setup.sh; under --thread a ThreadSanitizer report fails
#   its test; FOLDER, such as tests/host/io: only the tests below it)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
build=build
[[ -n ${1:-} ]] && build=build-${1#--} # --release: build-release, --thread: build-thread, as setup.sh names them
if (($# > 1)); then
  for folder in "${@:2}"; do ctest --test-dir "$build/${folder%/}" --output-on-failure -j "$(nproc)"; done
else
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
fi
