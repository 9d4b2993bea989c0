#!/usr/bin/env bash
# Frame rate, frame-time percentiles and peak resident memory of the window build, under Xvfb with
# Mesa's software renderer (llvmpipe) at 1280x720, pinned to two cores:
#   bench/desktop_bench.sh [BUILD_DIR] [SCENE] [SECONDS]
# SCENE is a build index or a scene name (default: the test menu, desktop_menu).
set -euo pipefail
build=${1:-build/release}
scene=${2:-desktop_menu}
seconds=${3:-10}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  taskset -c 0,1 /usr/bin/time -v "$build/zorvane" --scene "$scene" --data-dir "$data" \
  --quit-after "$seconds" --no-vsync --stats 2>&1)
echo "$out" | grep -E '^frames ' || { echo "$out"; exit 1; }
echo "$out" | awk '/Maximum resident set size/ {printf "peak resident memory: %.1f MB\n", $6 / 1024}'
