#!/usr/bin/env bash
# Frame rate, frame-time percentiles and peak resident memory of the window build, under Xvfb with
# Mesa's software renderer (llvmpipe) at 1280x720, pinned to two cores:
#   bench/desktop_bench.sh [BUILD_DIR] [SCENE] [SECONDS] [LEVEL]
# SCENE is a build index or a scene name (default: the test menu, desktop_menu). With LEVEL, the
# career, snow or Parking scene opens on that level and its play button is clicked after one
# second, so the level is being played (the bus at its start, the city's traffic and people on the
# move).
# SCENE bench_city_4 or bench_city_16 is a city of that many blocks a side made for the run by
# tools/make_bench_city.py; its camera turns slowly on the spot, so every frame is drawn in full
# (a still view would be shown again from a copy, which measures the copy, not the city). After the game, a program that only clears and swaps a window of the
# same size runs as long under the same conditions: the drawing limit the game's frame rate is
# given as a share of. BENCH_CORES picks the two cores (default 0,1), so runs side by side can
# keep off each other's cores.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=${BENCH_CORES:-0,1}
build=${1:-build/release}
scene=${2:-desktop_menu}
seconds=${3:-10}
level=${4:-}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
play=()
content=()
case "$scene" in
  bench_city_*)
    # The game's content with the generated cities beside its test scenes.
    mkdir -p "$data/content/test_scenes"
    for entry in "$here"/content/*; do
      [ "$(basename "$entry")" = test_scenes ] || ln -s "$entry" "$data/content/"
    done
    ln -s "$here"/content/test_scenes/* "$data/content/test_scenes/"
    python3 "$here/tools/make_bench_city.py" "$data/content/test_scenes"
    content=(--content "$data/content")
    ;;
esac
if [ -n "$level" ]; then
  case "$scene" in
    career) prefs="pref set mode int 1\npref set level_no int $level" ;;
    snow) prefs="pref set mode int 3\npref set snow_level int $level" ;;
    Parking) prefs="pref set mode int 4\npref set parking_level int $level" ;;
    *) echo "LEVEL needs the career, snow or Parking scene" >&2; exit 2 ;;
  esac
  printf "$prefs\n" | "$build/zorvane" --headless --data-dir "$data" --script - >/dev/null
  play=(--click-at 1 640 524)  # the start panel's play button
fi
out=$(SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  taskset -c "$cores" /usr/bin/time -v "$build/zorvane" --scene "$scene" --data-dir "$data" \
  --quit-after "$seconds" --no-vsync --stats "${content[@]}" "${play[@]}" 2>&1)
stats=$(echo "$out" | grep -E '^frames ') || { echo "$out"; exit 1; }
echo "$stats"
echo "$out" | grep -E "^first (scene )?frame " || true
echo "$out" | awk '/Maximum resident set size/ {printf "peak resident memory: %.1f MB\n", $6 / 1024}'
limit=$(SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 \
  xvfb-run -a -s "-screen 0 1280x720x24" taskset -c "$cores" "$build/bench/clear_swap" "$seconds")
echo "$limit"
game_fps=$(echo "$stats" | sed -E 's/.* ([0-9.]+) fps median.*/\1/')
limit_fps=$(echo "$limit" | sed -E 's/.* ([0-9.]+) fps median.*/\1/')
awk -v g="$game_fps" -v l="$limit_fps" 'BEGIN { if (l > 0) printf "share of the limit (medians): %.3f\n", g / l }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
