#!/usr/bin/env bash
# The include folders keep the layering rules at compile time: in the
# include context of a layer's target, the probe of a header the layer may
# include builds, and the probe of one across a forbidden edge fails with
# that header not found.
#   include_folders_test.sh CMAKE BUILD_DIR PROBE=FORBIDDEN_HEADER...
set -euo pipefail
cmake=$1
build=$2
shift 2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
for probe in "$@"; do
  name=${probe%%=*}
  header=${probe#*=}
  if ! "$cmake" --build "$build" --target "${name}_allowed" >"$log" 2>&1; then
    echo "$name: the allowed header does not compile:" >&2
    tail -n 5 "$log" >&2
    failed=1
  elif "$cmake" --build "$build" --target "${name}_forbidden" >"$log" 2>&1; then
    echo "$name: $header compiles, across a forbidden edge" >&2
    failed=1
  elif ! grep -F "$header" "$log" | grep -qE "No such file|file not found"; then
    echo "$name: $header fails for another reason:" >&2
    grep -E "error" "$log" | head -n 3 >&2
    failed=1
  fi
done
exit "$failed"
