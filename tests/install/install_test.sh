#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, moves it, and runs the
# installed fx from another folder with no setting: it must find its own
# plug-ins and shared libraries inside the prefix.
#   install_test.sh CMAKE BUILD_DIR SAMPLE_IMAGE [PYTHON PYTHON_DIR]
# With PYTHON, the module installed in PYTHON_DIR (under the prefix) is
# imported and run too.
set -euo pipefail
cmake=$1
build=$2
sample=$3
python=${4:-}
python_dir=${5:-}
TEST_NAME="install test"
# shellcheck source=install_checks.sh
source "$(dirname "$0")/install_checks.sh"
prefix=$work/prefix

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

libraries_inside "$prefix" "$fx" "$plugin"
info_opens "$fx" "$plugin"
cd "$work/elsewhere"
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
if [[ -n $python ]]; then
  PYTHONPATH=$prefix/$python_dir "$python" -c '
import sys, numpy, fx
assert fx.__file__.startswith(sys.argv[1]), fx.__file__
grey = numpy.arange(0, 256, 4, dtype=numpy.uint8).reshape(8, 8)
assert set(numpy.unique(fx.apply("threshold", grey, level=50)).tolist()) == {0, 255}
' "$prefix" 2>python.err || fail "the installed Python module failed: $(cat python.err)"
fi
echo "install test: $fx applied threshold from $(pwd)"
