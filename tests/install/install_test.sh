#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, moves it, and runs the
# installed fx from another folder with no setting: it must find its own
# plug-ins and shared libraries inside the prefix.
#   install_test.sh CMAKE BUILD_DIR SAMPLE_IMAGE
set -euo pipefail
cmake=$1
build=$2
sample=$3
unset FX_PLUGIN_PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P) # fx names files by their real paths
prefix=$work/prefix
fail() {
  echo "install test: $*" >&2
  exit 1
}

# Installed in one place and then moved: nothing may depend on where it was put.
"$cmake" --install "$build" --prefix "$work/staged" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}
mv "$work/staged" "$prefix"
fx=$prefix/bin/fx
plugin=$prefix/lib/fx/threshold.so
[[ -x $fx ]] || fail "no $fx"
[[ -f $plugin ]] || fail "no $plugin"

# Every library fx and the plug-in need from this project resolves inside the prefix.
for file in "$fx" "$plugin"; do
  deps=$(ldd "$file")
  for lib in libwin16.so libtslrun.so; do
    where=$(awk -v lib="$lib" '$1 == lib { print ($3 == "not" ? "not found" : $3) }' <<<"$deps")
    [[ $where == "$prefix"/* ]] || fail "$file loads $lib from '${where:-nowhere}', not from the prefix"
  done
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"

"$fx" info threshold >info.txt 2>info.err || fail "fx info threshold failed: $(cat info.err)"
grep -qx "file  *$plugin" info.txt || fail "fx info threshold did not open $plugin: $(head -n 1 info.txt)"
grep -q "_FXPROCESS" info.txt || fail "fx info threshold lists no _FXPROCESS"

"$fx" apply threshold "$sample" -o out.png --level 50 --quiet 2>apply.err ||
  fail "fx apply threshold failed: $(cat apply.err)"
[[ -s out.png ]] || fail "no output image"
# A valid PNG of the sample's size, each channel cut to 0 or 255 (at most 8 colours).
want="PNG $(identify -format '%w %h' "$sample")"
got=$(identify -regard-warnings -format '%m %w %h' out.png) || fail "out.png is not a valid image"
[[ $got == "$want" ]] || fail "out.png is '$got', expected '$want'"
colours=$(identify -format '%k' out.png)
((colours >= 2 && colours <= 8)) || fail "out.png has $colours colours, expected 2 to 8"
echo "install test: $fx applied threshold from $(pwd)"
