# What the install tests share; sourced after `set -euo pipefail`, with
# TEST_NAME set. Gives $work (a fresh real folder, removed on exit, with an
# empty elsewhere/ to run fx from) and these checks.
unset FX_PLUGIN_PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P) # fx names files by their real paths
mkdir "$work/elsewhere"

fail() {
  echo "$TEST_NAME: $*" >&2
  exit 1
}

# Every library of this project that FILE... needs resolves below ROOT.
libraries_inside() {
  local root=$1 file lib where deps
  shift
  for file in "$@"; do
    deps=$(ldd "$file")
    for lib in libwin16.so libtslrun.so; do
      where=$(awk -v lib="$lib" '$1 == lib { print ($3 == "not" ? "not found" : $3) }' <<<"$deps")
      [[ $where == "$root"/* ]] || fail "$file loads $lib from '${where:-nowhere}', not from below $root"
    done
  done
}

# `FX info threshold`, run from elsewhere/ with no setting, opens PLUGIN;
# leaves its listing in elsewhere/info.txt.
info_opens() {
  local fx=$1 plugin=$2
  (cd "$work/elsewhere" && "$fx" info threshold >info.txt 2>info.err) ||
    fail "fx info threshold failed: $(cat "$work/elsewhere/info.err")"
  grep -qx "file  *$plugin" "$work/elsewhere/info.txt" ||
    fail "fx info threshold did not open $plugin: $(head -n 1 "$work/elsewhere/info.txt")"
}
