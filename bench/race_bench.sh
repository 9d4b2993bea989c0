#!/usr/bin/env bash
# The autopilot wins all 15 races headless, pinned to one core; the time to load the race scene
# and to place a race (the level, both buses and the cut-scene):
#   bench/race_bench.sh [BUILD_DIR]
# The frame rate of a race in the window: bench/race_bench.sh BUILD_DIR --window (needs xvfb-run
# and xdotool; W is held from the start for 11 s, the first 11.5 s of search and cut-scene are
# left out of the figures). BENCH_CORE picks the headless run's core (default 0), BENCH_CORES
# the window run's two (default 0,1).
set -euo pipefail
build=${1:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
game=("$build/zorvane" --headless --content "$root/content")
loads=20
now() { date +%s.%N; }

if [ "${2:-}" = "--window" ]; then
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
  printf 'pref set mode int 2\npref set race_level int 15\n' |
    "${game[@]}" --data-dir "$data" --script - > /dev/null 2>&1
  SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 \
    xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
      taskset -c "${BENCH_CORES:-0,1}" "$1" --content "$2" --scene race --data-dir "$3" --quit-after 23 \
        --stats --stats-after 11.5 --no-vsync & pid=$!
      sleep 3; xdotool search --sync --onlyvisible --name . windowfocus > /dev/null 2>&1 || true
      sleep 9.5; xdotool keydown w; sleep 11; xdotool keyup w; wait $pid' _ \
    "$build/zorvane" "$root/content" "$data" 2>&1 | grep -E '^frames '
  exit 0
fi

run_script() {  # FILE: runs it on one core
    taskset -c "${BENCH_CORE:-0}" "${game[@]}" --script "$1" 2>&1 | grep -v '^\[info\]'
}
start=$(now)
played=$(run_script "$root/tests/racing/race_series.zvs")
wall=$(echo "$(now) - $start" | bc -l)
if echo "$played" | grep -q 'script failed'; then echo "$played"; exit 1; fi
won=$(echo "$played" | grep -c 'won after' || true)
simulated=$(echo "$played" | awk '/won after/ {s += $5} END {printf "%.1f", s}')
printf 'races won: %d of 15\n' "$won"
printf 'wall time: %.2f s, game time: %s s, %.0fx real time\n' "$wall" "$simulated" \
  "$(echo "$simulated / $wall" | bc -l)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'pref set mode int 2\n' > "$tmp/empty.zvs"
{ printf 'pref set mode int 2\n'; for _ in $(seq "$loads"); do printf 'scene race\n'; done; } \
  > "$tmp/load.zvs"
{ printf 'pref set mode int 2\npref set race_level int 15\n'
  for _ in $(seq "$loads"); do printf 'scene race\ncall RacingMode initial_level\n'; done; } \
  > "$tmp/place.zvs"
time_of() { local s; s=$(now); run_script "$1" > /dev/null; echo "$(now) - $s" | bc -l; }
base=$(time_of "$tmp/empty.zvs")
load=$(time_of "$tmp/load.zvs")
place=$(time_of "$tmp/place.zvs")
printf 'race scene load: %.1f ms\n' "$(echo "($load - $base) * 1000 / $loads" | bc -l)"
printf 'race scene load and race 15 placed: %.1f ms\n' \
  "$(echo "($place - $base) * 1000 / $loads" | bc -l)"
