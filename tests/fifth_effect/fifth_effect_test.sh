#!/usr/bin/env bash
# A fifth effect added as the README's "Adding an effect" says, and nothing
# else: the folder fifth/ beside this script as effects/fifth and one
# add_fx_plugin line, in a tree that is otherwise the project's own (its
# other top-level entries are links to it). Built on its own, fx names the
# effect wherever it lists the effects (apply's help, fx(1), the bash
# completion, fx serve's list) and runs it.
#   fifth_effect_test.sh CMAKE SOURCE_DIR WORK_DIR CXX GENERATOR JOBS
# WORK_DIR keeps the tree and its build, so that a run again rebuilds only
# what changed since.
set -euo pipefail
cmake=$1
source=$2
work=$3
cxx=$4
generator=$5
jobs=$6
fixture=$(cd "$(dirname "$0")" && pwd)/fifth
unset FX_PLUGIN_PATH

fail() {
  echo "fifth effect test: $*" >&2
  exit 1
}

# The effects the project has, in the order fx lists them; fifth comes last.
mapfile -t effects < <(sed -n 's/^add_fx_plugin(\([a-z0-9_]*\) .*/\1/p' "$source/effects/CMakeLists.txt")
((${#effects[@]})) || fail "no add_fx_plugin line in effects/CMakeLists.txt"
[[ " ${effects[*]} " != *" fifth "* ]] || fail "the project already has an effect named fifth"
effects+=(fifth)

tree=$work/tree
rm -rf "$work/run"
mkdir -p "$tree" "$work/run"
for entry in "$source"/*; do
  # Build trees in the source (this test's own among them) are left out.
  [[ ${entry##*/} == effects || -e $entry/CMakeCache.txt ]] || ln -sfn "$entry" "$tree/${entry##*/}"
done
# Times kept, so that a build again finds nothing new in what did not change.
rm -rf "$tree/effects.new"
cp -a "$source/effects" "$tree/effects.new"
cp -a "$fixture" "$tree/effects.new/fifth"
echo "add_fx_plugin(fifth SOURCES fifth_panel.cpp fifth_settings.cpp fifth_invert_row.cpp fifth_process.cpp)" \
  >>"$tree/effects.new/CMakeLists.txt"
rm -rf "$tree/effects"
mv "$tree/effects.new" "$tree/effects"

# Only fx, its documents and the plug-ins: no tests, benchmarks or other
# front ends.
build=$work/build
"$cmake" -S "$tree" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DFX_WERROR=ON \
  -DFX_BUILD_TESTS=OFF -DFX_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(tail -n 20 "$work/configure.log")"
"$cmake" --build "$build" -j "$jobs" --target fx fx_documents "${effects[@]}" >"$work/build.log" 2>&1 ||
  fail "build failed: $(tail -n 30 "$work/build.log")"
fx=$build/bin/fx
cd "$work/run"

# "a, b, c" then JOIN and the last: how fx lists the effects in a sentence.
listed() {
  local join=$1 text=""
  shift
  local words=("$@")
  for ((i = 0; i < ${#words[@]}; ++i)); do
    if ((i > 0)); then
      if ((i + 1 == ${#words[@]})); then text+=$join; else text+=", "; fi
    fi
    text+=${words[i]}
  done
  echo "$text"
}
titles=("${effects[@]^}")
choices="$(listed ", " "${effects[@]}") or a plug-in file"

# fx apply --help: the effect among the choices, and its option.
"$fx" apply --help >help.txt || fail "fx apply --help failed"
grep -qF "effect TEXT REQUIRED        $choices" help.txt || fail "fx apply --help does not give '$choices'"
grep -A1 -x "  fifth:" help.txt | grep -qE -- "--amount 0\.\.100\[%\] +how far .* \(default 100\)" ||
  fail "fx apply --help lists no --amount under fifth: $(grep -A2 fifth help.txt)"

# fx(1): the effects by title and by name, and the option.
MANWIDTH=400 man -E ascii -l "$build/share/man/man1/fx.1" >man.txt 2>man.err || fail "man -l failed: $(cat man.err)"
for phrase in "the $(listed " and " "${titles[@]}") effects" "$choices" "--amount 0..100[%]"; do
  grep -qF -- "$phrase" man.txt || fail "fx(1) does not say '$phrase'"
done

# The completion offers the effect and its option.
completion=$build/share/bash-completion/completions/fx
# shellcheck source=../support/completions.sh
source "$(dirname "$0")/../support/completions.sh"
for words in "fx apply fi:fifth" "fx info fif:fifth" "fx apply fifth in.png --amo:--amount" \
  "fx apply fifth in.png --am:--amount" "fx apply --am:--amplitude --amount"; do
  read -ra line <<<"${words%%:*}"
  got=$(completions "$completion" "${line[@]}")
  [[ $got == "${words#*:}" ]] || fail "completing '${words%%:*}' gave '$got', expected '${words#*:}'"
done

# fx apply runs it: a 3 x 2 PPM at 100 % (the default) and at 40 %, and a
# value beyond the slider's range refused.
printf 'P6\n3 2\n255\n' >in.ppm
pixels=(0 10 20 100 127 128 200 250 255 1 2 3 64 65 66 190 191 192)
printf '%b' "$(printf '\\0%03o' "${pixels[@]}")" >>in.ppm
for amount in 100 40; do
  args=()
  [[ $amount == 100 ]] || args=(--amount "$amount")
  "$fx" apply fifth in.ppm -o out.ppm "${args[@]}" 2>apply.err || fail "fx apply fifth failed: $(cat apply.err)"
  want=""
  for v in "${pixels[@]}"; do want+="$((v + (255 - 2 * v) * amount / 100)) "; done
  got=$(tail -c ${#pixels[@]} out.ppm | od -An -v -tu1 | tr -s ' \n' ' ')
  [[ "${got# }" == "$want" ]] || fail "fx apply fifth at $amount % gave '${got# }', expected '$want'"
done
status=0
"$fx" apply fifth in.ppm -o refused.ppm --amount 101 2>refused.err || status=$?
if ((status != 2)) || ! grep -q "0\.\.100" refused.err || [[ -e refused.ppm ]]; then
  fail "--amount 101 gave exit $status: $(cat refused.err)"
fi

# fx serve lists it, and a session opens its panel.
"$fx" serve --port 0 >serve.out 2>serve.err &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
address=""
for _ in $(seq 300); do
  address=$(sed -n 's/^fx serve: \(http[^ ]*\) .*/\1/p' serve.out)
  [[ -n $address ]] && break
  kill -0 "$server" 2>/dev/null || fail "fx serve ended: $(cat serve.err)"
  sleep 0.1
done
[[ -n $address ]] || fail "fx serve gave no address in 30 s: $(cat serve.err)"
token=$(curl -sf "$address" | sed -n 's/.*name="fx-token" content="\([0-9a-f]*\)".*/\1/p')
[[ -n $token ]] || fail "fx serve's page carries no token"
list=$(curl -sf -H "X-FX-Token: $token" "${address}api/effects") || fail "fx serve gave no effect list"
for effect in "${effects[@]}"; do
  grep -qF "{\"name\":\"$effect\",\"title\":\"${effect^}\"" <<<"$list" || fail "fx serve does not list $effect: $list"
done
grep -qF '"name":"fifth","title":"Fifth","usesSeed":false,"controls":[{"id":500,"name":"Amount",' <<<"$list" ||
  fail "fx serve does not name fifth's slider: $list"
session=$(curl -sf -H "X-FX-Token: $token" -d effect=fifth "${address}api/sessions") ||
  fail "fx serve opened no session of fifth"
# The slider at the position the panel's own code gives it.
grep -qE '"id":500,[^{}]*"slider":\{"low":0,"high":100,"position":100\}' <<<"$session" ||
  fail "fifth's panel in fx serve has no slider at 100: $session"
echo "fifth effect test: fx lists, documents, completes, serves and runs the fifth effect"
