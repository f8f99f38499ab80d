#!/usr/bin/env bash
# A tree configured for /usr (where the library folder is lib/<multiarch> on
# Debian, unlike /usr/local's lib) and installed through DESTDIR: fx finds
# the installed plug-ins and every library it needs inside the tree.
#   configured_prefix_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
TEST_NAME="configured prefix test"
# shellcheck source=install_checks.sh
source "$(dirname "$0")/install_checks.sh"

"$cmake" -S "$source" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DFX_BUILD_TESTS=OFF \
  -DFX_BUILD_BENCH=OFF >"$work/build.log" 2>&1 || fail "configure failed: $(tail -n 20 "$work/build.log")"
"$cmake" --build "$work/build" >>"$work/build.log" 2>&1 || fail "build failed: $(tail -n 20 "$work/build.log")"
DESTDIR=$work/dest "$cmake" --install "$work/build" >"$work/install.log" 2>&1 ||
  fail "install failed: $(cat "$work/install.log")"

root=$work/dest/usr
fx=$root/bin/fx
plugin=$root/lib/fx/threshold.so
[[ -f $plugin ]] || fail "no $plugin"
libraries_inside "$root" "$fx" "$plugin"
info_opens "$fx" "$plugin"
MANWIDTH=100 man -E ascii -l "$root/share/man/man1/fx.1" | grep -q "^FX(1)" || fail "man -l shows no FX(1) page"
echo "configured prefix test: the tree configured for /usr runs fx from $root"
