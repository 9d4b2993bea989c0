#!/usr/bin/env bash
# Peak resident memory of a headless run: `bench/headless_memory.sh [BUILD_DIR] [SECONDS] [ARGS...]`.
set -euo pipefail
build=${1:-build/release}
seconds=${2:-5}
shift $(( $# > 2 ? 2 : $# ))
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
/usr/bin/time -v "$build/zorvane" --headless --quit-after "$seconds" --data-dir "$data" "$@" 2>&1 \
  | awk '/Maximum resident set size/ {printf "peak resident memory: %.1f MB\n", $6 / 1024}'
