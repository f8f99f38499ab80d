#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones),
# then configures and builds, warnings as errors.
#   scripts/setup.sh [--sanitize | --thread | --release | --clang]
#   (default build/; --sanitize build-sanitize/: clang 14 with ASan and
#    UBSan, the tests and the libFuzzer targets; --thread build-thread/: the
#    tests with ThreadSanitizer; --release build-release/ as Release;
#    --clang build-clang/: fx and the plug-ins with clang++ as Release,
#    without the tests)
#   Folders of the tree after the option (tests/host/io ...) build only what
#   their targets need.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ g++-multilib pkg-config libvips-dev libglib2.0-dev libcli11-dev libfmt-dev libinih-dev
          libgtest-dev libgmock-dev libbenchmark-dev imagemagick libcpp-httplib-dev chromium
          python3 python3-dev pybind11-dev python3-numpy python3-pil python3-pytest python3-distributed
          gimp libgimp2.0-dev xvfb xauth x11-utils xdotool curl man-db)
variant=${1:-}
only=("${@:2}")
[[ $variant == --clang ]] && packages+=(clang)
# libFuzzer and the sanitizers' runtimes for clang 14; llvm-14 symbolizes reports.
[[ $variant == --sanitize ]] && packages+=(clang-14 libclang-rt-14-dev llvm-14)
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

# Node.js and npm for the browser tests: the machine's own, else Debian's.
if [[ $variant != --clang ]] && ! command -v npm >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing nodejs npm"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  else
    echo "setup: npm is missing; install it as root (sudo apt-get install nodejs npm) and run again" >&2
    exit 1
  fi
fi
# The browser tests' packages, as locked; Playwright downloads no browser.
e2e=tests/host/web/e2e
if [[ $variant != --clang ]] &&
  [[ ! -d $e2e/node_modules/playwright-core || $e2e/package-lock.json -nt $e2e/node_modules ]]; then
  (cd "$e2e" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

build=build
cmake_args=(-G Ninja -DFX_WERROR=ON)
case $variant in
  "") ;;
  --sanitize)
    build="build-sanitize"
    # Debug information, so that reports name the lines.
    cmake_args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DFX_FUZZ=ON -DFX_BUILD_BENCH=OFF
                -DFX_BUILD_PYTHON=OFF -DFX_BUILD_GIMP=OFF)
    ;;
  --thread)
    build="build-thread"
    cmake_args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFX_THREAD_SANITIZE=ON -DFX_BUILD_BENCH=OFF -DFX_BUILD_PYTHON=OFF
                 -DFX_BUILD_GIMP=OFF)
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
    echo "setup: unknown option $variant (use --sanitize, --thread, --release or --clang)" >&2
    exit 2
    ;;
esac
cmake -S . -B "$build" "${cmake_args[@]}" >/dev/null
if ((${#only[@]})); then
  targets=()
  for folder in "${only[@]}"; do targets+=("${folder%/}/all"); done
  cmake --build "$build" --target "${targets[@]}"
else
  cmake --build "$build"
fi
