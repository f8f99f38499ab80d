#!/usr/bin/env bash
# A tree configured for /usr (where the library folder is lib/<multiarch> on
# Debian, unlike /usr/local's lib) and installed through DESTDIR: fx finds
# the installed plug-ins and every library it needs inside the tree.
#   configured_prefix_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
unset FX_PLUGIN_PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
fail() {
  echo "configured prefix test: $*" >&2
  exit 1
}

"$cmake" -S "$source" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DFX_BUILD_TESTS=OFF \
  -DFX_BUILD_BENCH=OFF >"$work/build.log" 2>&1 || fail "configure failed: $(tail -n 20 "$work/build.log")"
"$cmake" --build "$work/build" >>"$work/build.log" 2>&1 || fail "build failed: $(tail -n 20 "$work/build.log")"
DESTDIR=$work/dest "$cmake" --install "$work/build" >"$work/install.log" 2>&1 ||
  fail "install failed: $(cat "$work/install.log")"

root=$work/dest/usr
fx=$root/bin/fx
plugin=$root/lib/fx/threshold.so
[[ -f $plugin ]] || fail "no $plugin"
for file in "$fx" "$plugin"; do
  deps=$(ldd "$file")
  for lib in libwin16.so libtslrun.so; do
    where=$(awk -v lib="$lib" '$1 == lib { print ($3 == "not" ? "not found" : $3) }' <<<"$deps")
    [[ $where == "$root"/* ]] || fail "$file loads $lib from '${where:-nowhere}', not from the tree"
  done
done
mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$fx" info threshold >info.txt 2>info.err || fail "fx info threshold failed: $(cat info.err)"
grep -qx "file  *$plugin" info.txt || fail "fx info threshold did not open $plugin: $(head -n 1 info.txt)"
MANWIDTH=100 man -E ascii -l "$root/share/man/man1/fx.1" | grep -q "^FX(1)" || fail "man -l shows no FX(1) page"
echo "configured prefix test: the tree configured for /usr runs fx from $root"
