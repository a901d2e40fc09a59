#!/usr/bin/env bash
# The renderer benchmark's frames through RenderProbe's BATCH: n^3 lit spheres on a cubic
# grid filling the window, radius 0.9/n, front layer first. Prints each BATCH time.
#   bench/render-batch.sh [BUILD_DIR]      (default build)
set -euo pipefail
build=${1:-build}
probe="$build/test-bin/RenderProbe"
[ -x "$probe" ] || { echo "render-batch: $probe not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # n, viewport fractions, page width in inches and aspect
  local n=$1 label=$2 paper=$3 view=$4
  {
    echo "OPEN $work/frame.png/png $paper"
    echo "VIEW $view -1 1 -1 1"
    echo "BATCH"
    echo "SBFINT 0 0 0 16 1 1"
    awk -v n="$n" 'BEGIN { for (k = 0; k < n; ++k) for (j = 0; j < n; ++j) for (i = 0; i < n; ++i)
      printf "DrawSphere 0 0 8 %.9g %.9g %.9g %.9g 20 120 1 -1 -1 T\n",
        -1 + (2*i+1)/n, -1 + (2*j+1)/n, -2 - (2*k+1)/n, 0.9/n }'
    echo "END"
    echo "CLOSE"
  } > "$work/script"
  printf '%-14s %s\n' "$label" "$("$probe" < "$work/script" | grep '^BATCH')"
}
run 20 n20_641x481 "" "0.1 0.9 0.1 0.9"
run 30 n30_641x481 "" "0.1 0.9 0.1 0.9"
# 1000 x 800 device units: a page of 10.625 x 8.5 inches at giza's 94.1 units per inch.
run 20 n20_1001x801 "10.625 0.8" "0 1 0 1"
