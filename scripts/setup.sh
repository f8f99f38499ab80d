#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones),
# then configures and builds, warnings as errors.
#   scripts/setup.sh [--sanitize | --release | --clang]
#   (default build/; --sanitize build-sanitize/ with ASan and UBSan;
#    --release build-release/ as Release; --clang build-clang/: fx and the
#    plug-ins with clang++ as Release, without the tests)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ g++-multilib pkg-config libvips-dev libcli11-dev libfmt-dev libinih-dev
          libgtest-dev libgmock-dev libbenchmark-dev imagemagick libcpp-httplib-dev)
variant=${1:-}
[[ $variant == --clang ]] && packages+=(clang)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: these packages are missing; install them as root and run again:" >&2
    echo "  sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

build=build
cmake_args=(-G Ninja -DFX_WERROR=ON)
case $variant in
  "") ;;
  --sanitize)
    build="build-sanitize"
    cmake_args+=(-DFX_SANITIZE=ON -DFX_BUILD_BENCH=OFF)
    ;;
  --release)
    build="build-release"
    cmake_args+=(-DCMAKE_BUILD_TYPE=Release -DFX_BUILD_BENCH=OFF)
    ;;
  --clang)
    build="build-clang"
    cmake_args+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_BENCH=OFF -DFX_BUILD_TESTS=OFF)
    ;;
  *)
    echo "setup: unknown option $variant (use --sanitize, --release or --clang)" >&2
    exit 2
    ;;
esac
cmake -S . -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build"
