#!/usr/bin/env bash
# The build tree installed under /usr and under /usr/local (through DESTDIR)
# runs `fx info threshold` from anywhere with no setting, and holds fx(1),
# which `man -l` shows with every command and option, and the bash
# completion, which completes commands, options, values and effects.
#   prefixes_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
TEST_NAME="prefixes test"
# shellcheck source=install_checks.sh
source "$(dirname "$0")/install_checks.sh"

# shellcheck source=../support/completions.sh
source "$(dirname "$0")/../support/completions.sh"

for prefix in /usr /usr/local; do
  dest=$work/dest${prefix//\//_}
  DESTDIR=$dest "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install --prefix $prefix failed"
  }
  root=$dest$prefix
  fx=$root/bin/fx

  info_opens "$fx" "$root/lib/fx/threshold.so"

  page=$root/share/man/man1/fx.1
  [[ -f $page ]] || fail "$prefix: no $page"
  MANWIDTH=400 man -E ascii -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "$prefix: man -l failed: $(cat "$work/man.err")"
  grep -q "^FX(1)" "$work/man.txt" || fail "$prefix: man -l shows no FX(1) page"
  commands=$("$fx" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ { print $1 }')
  [[ -n $commands ]] || fail "$prefix: fx --help lists no commands"
  for command in $commands; do
    grep -q "^ *fx $command\$" "$work/man.txt" || fail "$prefix: the page has no section for fx $command"
    # Every option the command's help lists, as an entry of its own: at the
    # start of a line, maybe after its short name ("-o, --output TEXT").
    for option in $("$fx" "$command" --help | grep -o -- ' --\?[a-z][a-z0-9-]*' | sort -u); do
      grep -qE -- "^ +(-[a-z], )?$option([ ,]|\$)" "$work/man.txt" ||
        fail "$prefix: the page has no entry for $option of fx $command"
    done
  done

  # What the README says of exit statuses and settings, and serve's defaults.
  for status in 130 143 129; do
    grep -qE "^ +$status\b" "$work/man.txt" || fail "$prefix: the page gives no exit status $status"
  done
  for variable in FX_PLUGIN_PATH FX_LIMIT_PIXELS FX_LIMIT_MEMORY VIPS_CONCURRENCY FX_WIN_INI FX_DOS_ROOT; do
    sed -n '/^ENVIRONMENT/,/^[A-Z]/p' "$work/man.txt" | grep -qE "^ +$variable\b" ||
      fail "$prefix: the page's ENVIRONMENT has no $variable"
  done
  grep -q "default 8765" "$work/man.txt" || fail "$prefix: the page does not give fx serve's default port"
  grep -q "default 600" "$work/man.txt" || fail "$prefix: the page does not give fx serve's default idle timeout"

  completion=$root/share/bash-completion/completions/fx
  [[ -f $completion ]] || fail "$prefix: no $completion"
  check() {
    local want=$1
    shift
    local got
    got=$(cd "$work/elsewhere" && completions "$completion" "$@")
    [[ $got == "$want" ]] || fail "$prefix: completing '$*' gave '$got', expected '$want'"
  }
  check "apply" fx ap
  check "resources" fx res
  check "--level" fx apply --lev
  check "gray grey" fx apply threshold in.png --format gr
  check "blast" fx apply wind in.png --method b
  # Each effect's own values, by its name or its plug-in file; all of them
  # before the effect is known.
  check "left right" fx apply wind in.png --direction ""
  check "horizontal vertical" fx apply Wave in.png -o out.png --amplitude 5 --direction ""
  check "horizontal vertical" fx apply "$root/lib/fx/wave.so" in.png --direction ""
  check "horizontal left right vertical" fx apply --direction ""
  check "square" fx apply wave --seed 4 in.png --shape sq
  check "tif tiff" fx apply threshold in.png -o - --output-format ti
  check "threshold" fx info thr
  check "--extract" fx resources stucco --ex
done
echo "prefixes test: fx, fx(1) and the completion work under /usr and /usr/local"
