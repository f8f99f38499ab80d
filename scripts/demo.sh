#!/usr/bin/env bash
# The main job: sets up and builds (scripts/setup.sh), then applies Threshold
# to the bundled sample photograph at a few levels, locked and per channel,
# Wind by each of its methods, Wave as a gentle ripple and as a square wave
# across, and Stucco at its defaults and with dense cracks, and writes the
# results into out/ (or the folder given).
#   scripts/demo.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
fx=build/bin/fx
sample=samples/chelsea.png
out=${1:-out}
mkdir -p "$out"

echo "demo: $sample (see samples/README.md for its source and licence)"
for level in 25 50 75; do
  "$fx" apply threshold "$sample" -o "$out/chelsea-threshold-$level.png" --level "$level" --seed 1 --quiet
  echo "demo: threshold --level $level -> $out/chelsea-threshold-$level.png"
done
"$fx" apply threshold "$sample" -o "$out/chelsea-threshold-channels.png" \
  --red-cyan 30 --green-magenta 50 --blue-yellow 70 --seed 1 --quiet
echo "demo: threshold --red-cyan 30 --green-magenta 50 --blue-yellow 70 -> $out/chelsea-threshold-channels.png"
"$fx" apply threshold "$sample" -o "$out/chelsea-threshold-grey-50.png" --format grey --level 50 --seed 1 --quiet
echo "demo: threshold --format grey --level 50 -> $out/chelsea-threshold-grey-50.png"
for method in wind blast stagger; do
  "$fx" apply wind "$sample" -o "$out/chelsea-wind-$method.png" --method "$method" --seed 1 --quiet
  echo "demo: wind --method $method -> $out/chelsea-wind-$method.png"
done
"$fx" apply wind "$sample" -o "$out/chelsea-wind-blast-right.png" --method blast --direction right --seed 1 --quiet
echo "demo: wind --method blast --direction right -> $out/chelsea-wind-blast-right.png"
"$fx" apply wave "$sample" -o "$out/chelsea-wave.png" --amplitude 10 --seed 1 --quiet
echo "demo: wave --amplitude 10 -> $out/chelsea-wave.png"
"$fx" apply wave "$sample" -o "$out/chelsea-wave-square.png" \
  --direction horizontal --shape square --amplitude 20 --seed 1 --quiet
echo "demo: wave --direction horizontal --shape square --amplitude 20 -> $out/chelsea-wave-square.png"
"$fx" apply stucco "$sample" -o "$out/chelsea-stucco.png" --seed 1 --quiet
echo "demo: stucco (the panel's defaults) -> $out/chelsea-stucco.png"
"$fx" apply stucco "$sample" -o "$out/chelsea-stucco-dense.png" \
  --light bottom-left --spacing 4 --depth 10 --brightness 3 --seed 1 --quiet
echo "demo: stucco --light bottom-left --spacing 4 --depth 10 --brightness 3 -> $out/chelsea-stucco-dense.png"
echo "demo: the results are in $(cd "$out" && pwd)/"
