#!/usr/bin/env bash
# The soak and campaign benchmark: in one process, the autopilot plays every level of every mode
# (16 career, 16 snow, 16 parking, 15 races) in a loop, headless on one core. Prints, per loop,
# the levels won, the game time, the wall time and the resident memory at the loop's end; at the
# end, the ratio of game time to wall time and the memory growth after the first loop. Under an
# ASan build (the asan preset) LeakSanitizer checks the whole run at exit. BENCH_CORE picks the
# core (default 0).
#   bench/soak.sh [BUILD_DIR] [LOOPS]      (defaults: build/release, 16 loops = 1008 levels)
set -euo pipefail
build=${1:-build/release}
loops=${2:-16}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# mode, level key, scene, levels
modes=("1 level_no career 16" "3 snow_level snow 16" "4 parking_level Parking 16" "2 race_level race 15")
{
  echo "seed 7"
  for loop in $(seq "$loops"); do
    for m in "${modes[@]}"; do
      read -r mode key scene count <<<"$m"
      for level in $(seq "$count"); do
        echo "pref set mode int $mode"
        echo "pref set $key int $level"
        echo "scene $scene"
        echo "frames 1"
        echo "autopilot play"
      done
    done
    echo "print memory"
  done
} >"$tmp/soak.zvs"

start=$(date +%s.%N)
taskset -c "${BENCH_CORE:-0}" "$build/zorvane" --headless --content "$root/content" --data-dir "$tmp/data" \
  --script "$tmp/soak.zvs" >"$tmp/out" 2>"$tmp/err" &
pid=$!
status=0
wait "$pid" || status=$?
wall=$(echo "$(date +%s.%N) - $start" | bc -l)
if [ "$status" -ne 0 ]; then
  echo "the soak failed (status $status):"
  grep -E 'script failed|ERROR|LeakSanitizer|SUMMARY' -A3 "$tmp/err" "$tmp/out" | head -30
  exit 1
fi
won=$(grep -c 'won after' "$tmp/out" || true)
game=$(awk '/won after/ {s += $5} END {printf "%.1f", s}' "$tmp/out")
printf 'levels won: %d of %d\n' "$won" $((loops * 63))
printf 'game time: %s s, wall time: %.1f s, %.0fx real time on one core\n' "$game" "$wall" \
  "$(echo "$game / $wall" | bc -l)"
mapfile -t rss < <(sed -n 's/^memory = //p' "$tmp/out")
for i in "${!rss[@]}"; do echo "loop $((i + 1)): resident ${rss[$i]} kB"; done
if [ "${#rss[@]}" -ge 2 ]; then
  printf 'resident memory after loop 1: %s kB, after loop %d: %s kB, growth %.2f %%\n' \
    "${rss[0]}" "${#rss[@]}" "${rss[-1]}" "$(echo "(${rss[-1]} - ${rss[0]}) * 100 / ${rss[0]}" | bc -l)"
fi
