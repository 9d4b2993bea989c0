#!/usr/bin/env bash
# The autopilot plays all 16 career and 16 snow levels, then the 16 parking levels, headless,
# pinned to one core, and the time to load a gameplay scene:
#   bench/levels_bench.sh [BUILD_DIR]
# Prints the wall time of the 32 levels, the game time they took (the sum of the autopilot's
# "won after" figures), their ratio, the same for the parking levels, and the mean wall time of a
# career, a snow and a parking scene load. BENCH_CORE picks the core (default 0).
set -euo pipefail
build=${1:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
game=("$build/zorvane" --headless --content "$root/content")
loads=20

now() { date +%s.%N; }

run_script() {  # FILE: runs it on one core, fails loudly when the script fails
    taskset -c "${BENCH_CORE:-0}" "${game[@]}" --script "$1" 2>&1 | grep -v '^\[info\]'
}

start=$(now)
played=$( { run_script "$root/tests/career/career_levels.zvs"; run_script "$root/tests/career/snow_levels.zvs"; } )
wall=$(echo "$(now) - $start" | bc -l)
if echo "$played" | grep -q 'script failed'; then echo "$played"; exit 1; fi
won=$(echo "$played" | grep -c 'won after' || true)
simulated=$(echo "$played" | awk '/won after/ {s += $5} END {printf "%.1f", s}')
printf 'levels won: %d of 32\n' "$won"
printf 'wall time: %.2f s, game time: %s s, %.0fx real time\n' "$wall" "$simulated" \
  "$(echo "$simulated / $wall" | bc -l)"

start=$(now)
parked=$(run_script "$root/tests/parking/parking_levels.zvs")
wall=$(echo "$(now) - $start" | bc -l)
if echo "$parked" | grep -q 'script failed'; then echo "$parked"; exit 1; fi
won=$(echo "$parked" | grep -c 'won after' || true)
simulated=$(echo "$parked" | awk '/won after/ {s += $5} END {printf "%.1f", s}')
printf 'parking levels won: %d of 16\n' "$won"
printf 'parking wall time: %.2f s, game time: %s s, %.0fx real time\n' "$wall" "$simulated" \
  "$(echo "$simulated / $wall" | bc -l)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'pref set mode int 1\n' > "$tmp/empty.zvs"
for scene in career snow Parking; do
  case "$scene" in
    Parking) level='mode int 4\npref set parking_level' ;;
    snow) level='mode int 3\npref set snow_level' ;;
    *) level='mode int 1\npref set level_no' ;;
  esac
  { printf "pref set $level int 16\n"
    for _ in $(seq "$loads"); do printf 'scene %s\n' "$scene"; done; } > "$tmp/$scene.zvs"
done
# The best of three runs of each script: one run's start-up noise is larger than a scene load.
time_of() {
  local best='' s t
  for _ in 1 2 3; do
    s=$(now); run_script "$1" > /dev/null; t=$(echo "$(now) - $s" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
base=$(time_of "$tmp/empty.zvs")
for scene in career snow Parking; do
  total=$(time_of "$tmp/$scene.zvs")
  printf '%s scene load (level 16 built): %.1f ms\n' "$scene" \
    "$(echo "($total - $base) * 1000 / $loads" | bc -l)"
done
