#!/bin/sh
# A script run without --data-dir plays in a fresh temporary data directory. Whether the run
# passes, is stopped or crashes, the directory is gone afterwards.
set -u
game="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"
fail() { echo "FAIL: $*"; ls -la "$tmp"; exit 1; }

echo 'expect quit false' | "$game" --headless --script - >/dev/null 2>&1 || fail "the passing run failed"
[ -z "$(ls "$tmp")" ] || fail "a passing run left its data directory"

echo 'warp 9' | "$game" --headless --script - >/dev/null 2>&1 && fail "the failing run passed"
[ -z "$(ls "$tmp")" ] || fail "a failing run left its data directory"

# A long run, ended from outside: first by a stop request to the game, then by a crash of the
# running game (the child that plays is killed at once).
for how in TERM KILL; do
  echo 'run 3600' | "$game" --headless --script - >/dev/null 2>&1 &
  pid=$!
  while [ -z "$(ls "$tmp"/zorvane-script-*/progress.db 2>/dev/null)" ]; do :; done
  if [ "$how" = TERM ]; then
    kill -TERM "$pid"
  else
    child=$(grep -l "^PPid:[[:space:]]*$pid\$" /proc/[0-9]*/status | head -n 1 | cut -d/ -f3)
    kill -KILL "$child"
  fi
  wait "$pid" && fail "a run ended by $how passed"
  [ -z "$(ls "$tmp")" ] || fail "a run ended by $how left its data directory"
done
echo "ok"
