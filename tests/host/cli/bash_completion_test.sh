#!/usr/bin/env bash
# The build tree's bash completion offers the options of the effect on the
# line (with fx apply's common ones), and every effect's before one is named.
#   bash_completion_test.sh COMPLETION_SCRIPT
set -euo pipefail
completion=$1

# shellcheck source=../../support/completions.sh
source "$(dirname "$0")/../../support/completions.sh"

# words completed : what is offered
cases=(
  "fx apply --l:--light --level --lossless --limit-pixels --limit-memory"
  "fx apply --dir:--direction"
  "fx apply wave in.png --am:--amplitude"
  "fx apply threshold --am:"
  "fx apply Wind in.png --m:--method"
  "fx apply stucco --seed 4 in.png --li:--light --limit-pixels --limit-memory"
  "fx apply threshold in.png --li:--limit-pixels --limit-memory"
  "fx apply unknown.so in.png --cl:--click"
  "fx apply unknown.so in.png --lev:"
)
failed=0
for entry in "${cases[@]}"; do
  read -ra line <<<"${entry%%:*}"
  want=${entry#*:}
  got=$(completions "$completion" "${line[@]}")
  if [[ $got != "$want" ]]; then
    echo "completing '${entry%%:*}' gave '$got', expected '$want'" >&2
    failed=1
  fi
done
exit $failed
