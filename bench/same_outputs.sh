#!/usr/bin/env bash
# Writes fx apply's outputs of all four effects at many settings, in the three
# pixel formats, on the sample photograph and on a noise image, into a
# folder; with --check REF, compares them with a folder written earlier.
# Used before and after a speed change: no output byte may change.
#
#   bench/same_outputs.sh [--fx PATH] OUT_DIR
#   bench/same_outputs.sh [--fx PATH] --check REF_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
fx=$here/build/bin/fx
ref=
while [[ $# -gt 0 ]]; do
    case $1 in
    --fx) fx=$2; shift 2 ;;
    --check) ref=$2; shift 2 ;;
    -*) echo "usage: $0 [--fx PATH] OUT_DIR | [--fx PATH] --check REF_DIR" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [[ -n $ref ]]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
else
    out=${1:?an output folder}
    mkdir -p "$out"
fi

# A noise image holds every channel value in every format: deterministic bytes.
noise=$out/noise.ppm
python3 - "$noise" <<'EOF'
import sys
w, h = 320, 200
state, data = 12345, bytearray()
for _ in range(w * h * 3):
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    data.append((state >> 16) & 0xFF)
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(data))
EOF

region="--region 200x150+40+30"
cases=(
    "threshold|"
    "threshold|--level 50"
    "threshold|--level 25"
    "threshold|--level 100"
    "threshold|--red-cyan 30 --green-magenta 50 --blue-yellow 70"
    "threshold|$region --level 60"
    "wave|"
    "wave|--amplitude 100 --shape square"
    "wave|--amplitude 1"
    "wave|--direction horizontal"
    "wave|--direction horizontal --shape triangular --amplitude 77"
    "wave|--shape triangular --amplitude 13"
    "wave|$region --amplitude 30"
    "wave|$region --direction horizontal --shape square"
    "stucco|"
    "stucco|--depth 10 --spacing 4"
    "stucco|--light top-left --brightness 1 --spacing 30 --depth 3"
    "stucco|--light top --depth 0"
    "stucco|--light left --spacing 0"
    "stucco|--light right --brightness 10 --spacing 100 --depth 10"
    "stucco|--light bottom-left --spacing 7"
    "stucco|--light bottom --brightness 5"
    "stucco|--light bottom-right --depth 8 --spacing 2"
    "stucco|$region"
    "wind|"
    "wind|--direction right"
    "wind|--method blast"
    "wind|--method blast --direction right"
    "wind|--method stagger"
    "wind|--method stagger --direction right"
    "wind|$region --method blast"
)

count=0
for input in "$here/samples/chelsea.png" "$noise"; do
    stem=$(basename "${input%.*}")
    for format in rgb rgb555 grey; do
        for c in "${cases[@]}"; do
            effect=${c%%|*}
            args=${c#*|}
            for seed in 1 4242; do
                # Only Stucco and Wind draw random numbers.
                [[ $seed != 1 && $effect != stucco && $effect != wind ]] && continue
                # The panel locks the three channels of a grey image together.
                [[ $format == grey && $args == *--red-cyan* ]] && continue
                name=$stem-$effect-$format-$(echo "s$seed $args" | tr -c 'a-z0-9' _)
                # shellcheck disable=SC2086
                "$fx" apply "$effect" "$input" -o "$out/$name.ppm" --format "$format" --seed "$seed" --quiet $args
                count=$((count + 1))
            done
        done
        # The PNG writer too, at each effect's defaults.
        for effect in threshold wave stucco wind; do
            "$fx" apply "$effect" "$input" -o "$out/$stem-$effect-$format-default.png" --format "$format" --seed 1 --quiet
            count=$((count + 1))
        done
    done
done

if [[ -z $ref ]]; then
    echo "wrote $count outputs into $out"
    exit 0
fi

# A PPM's second line is the writer's timestamp comment: compared without it.
bad=0
for file in "$out"/*; do
    name=$(basename "$file")
    [[ $name == noise.ppm ]] && continue
    if [[ ! -f $ref/$name ]]; then
        echo "MISSING in $ref: $name"
        bad=1
    elif [[ $name == *.ppm ]]; then
        cmp -s <(sed '2{/^#/d}' "$file") <(sed '2{/^#/d}' "$ref/$name") || { echo "DIFFERS: $name"; bad=1; }
    else
        cmp -s "$file" "$ref/$name" || { echo "DIFFERS: $name"; bad=1; }
    fi
done
if [[ $bad == 0 ]]; then
    echo "same bytes: all $count outputs"
else
    exit 1
fi
