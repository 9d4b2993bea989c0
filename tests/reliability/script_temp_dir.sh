#!/bin/sh
# A script run without --data-dir plays in a fresh temporary data directory. Whether the run
# passes, is stopped or crashes, the directory is gone afterwards.
set -u
game="$1"
tmp=$(mktemp -d)
pipe_dir=$(mktemp -d)
trap 'rm -rf "$tmp" "$pipe_dir"' EXIT
mkfifo "$pipe_dir/in"
export TMPDIR="$tmp"
fail() { echo "FAIL: $*"; ls -la "$tmp"; exit 1; }

echo 'expect quit false' | "$game" --headless --script - >/dev/null 2>&1 || fail "the passing run failed"
[ -z "$(ls "$tmp")" ] || fail "a passing run left its data directory"

echo 'warp 9' | "$game" --headless --script - >/dev/null 2>&1 && fail "the failing run passed"
[ -z "$(ls "$tmp")" ] || fail "a failing run left its data directory"

# A run that waits for its next line, ended from outside: first by a stop request to the game,
# then by a crash of the running game (the child that plays is killed at once).
for how in TERM KILL; do
  "$game" --headless --script - <"$pipe_dir/in" >/dev/null 2>&1 &
  pid=$!
  exec 3>"$pipe_dir/in"
  echo 'run 1' >&3
  while [ -z "$(ls "$tmp"/zorvane-script-*/progress.db 2>/dev/null)" ]; do :; done
  if [ "$how" = TERM ]; then
    kill -TERM "$pid"
  else
    child=$(grep -l "^PPid:[[:space:]]*$pid\$" /proc/[0-9]*/status 2>/dev/null | head -n 1 |
      cut -d/ -f3)
    kill -KILL "$child"
  fi
  wait "$pid" && fail "a run ended by $how passed"
  exec 3>&-
  [ -z "$(ls "$tmp")" ] || fail "a run ended by $how left its data directory"
done
echo "ok"
