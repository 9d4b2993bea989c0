#!/usr/bin/env bash
# The keys driver (`autopilot keys`: the driving keys only, reading only the driving panel) plays
# each of the 16 career and 16 snow levels from its start panel, headless:
#   bench/keys_levels.sh [BUILD_DIR]
# Prints one line per level: its game time to the win and the countdown left then, or why not.
set -euo pipefail
build=${1:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
won=0
for mode in career snow; do
  if [ "$mode" = career ]; then number=1 key=level_no; else number=3 key=snow_level; fi
  for level in $(seq 1 16); do
    printf 'seed 7\npref set mode int %s\npref set %s int %s\nscene %s\nrun 1\n' \
      "$number" "$key" "$level" "$mode" > "$tmp/level.zvs"
    printf 'press /Start/StartPanel/play\nautopilot keys 900\nprint field Timer.StartTime\n' \
      >> "$tmp/level.zvs"
    out=$("$build/zorvane" --headless --content "$root/content" --script "$tmp/level.zvs" 2>&1 |
          grep -v '^\[info\]' || true)
    if echo "$out" | grep -q 'won after'; then
      won=$((won + 1))
      run=$(echo "$out" | awk '/won after/ {print $5}')
      left=$(echo "$out" | awk '/StartTime/ {print $4}')
      printf '%s %2d: won after %.1f s, %.1f s left\n' "$mode" "$level" "$run" "$left"
    else
      printf '%s %2d: %s\n' "$mode" "$level" "$(echo "$out" | tail -1)"
    fi
  done
done
printf 'won by the keys: %d of 32\n' "$won"
