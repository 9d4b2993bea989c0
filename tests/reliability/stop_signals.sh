#!/bin/sh
# Ctrl+C, SIGTERM and a closed terminal end the game cleanly in every scene: it leaves its frame
# loop, says where it ended, exits with 0, and the next start finds the save as it was.
#   tests/reliability/stop_signals.sh GAME
set -u
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
printf 'pref set probe int 7\n' | "$game" --headless --data-dir "$work/data" --script - >/dev/null 2>&1
for sig in TERM INT HUP; do
  for scene in 0 1 2 3 4 5; do
    : >"$work/err"
    "$game" --headless --data-dir "$work/data" --scene "$scene" >"$work/out" 2>"$work/err" &
    pid=$!
    until grep -q 'opened' "$work/err" 2>/dev/null; do
      kill -0 "$pid" 2>/dev/null || break
    done
    kill -"$sig" "$pid"
    wait "$pid"
    rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q 'ended in scene' "$work/out"; then
      echo "SIG$sig in scene $scene: exit $rc, $(cat "$work/out")"; fail=1
    fi
  done
done
got=$(printf 'print pref probe\n' | "$game" --headless --data-dir "$work/data" --script - 2>/dev/null)
[ "$got" = "pref probe = 7" ] || { echo "the save after the stops: $got"; fail=1; }
[ "$fail" -eq 0 ] && echo "stop signals: every scene ended cleanly"
exit "$fail"
