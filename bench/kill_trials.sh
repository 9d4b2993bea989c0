#!/bin/sh
# kill -9 at random moments while the game writes its save: a burst of writes while a career
# level runs, each write acknowledged on standard output after it returned. After every kill
# the next start must find the save whole (never moved aside as damaged) and holding at least
# the last acknowledged write.
#   bench/kill_trials.sh GAME [TRIALS]      (default 1000; the tests run a few dozen)
set -u
game="$1"
trials="${2:-1000}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script="$work/burst.zvs"
{
  echo "pref set mode int 1"
  echo "pref set level_no int 1"
  echo "scene career"
  i=1
  while [ "$i" -le 600 ]; do
    echo "pref set burst int $i"
    echo "pref set name string \"w$i\""
    echo "print pref burst"
    echo "frames 2"
    i=$((i + 1))
  done
} >"$script"

lost=0; damaged=0; killed=0; seed=$$
n=1
while [ "$n" -le "$trials" ]; do
  data="$work/data$n"
  seed=$(( (seed * 1103515245 + 12345) % 2147483648 ))
  wait_for=$(( seed % 500 + 1 ))  # acknowledged writes before the kill
  # Empty the output here, not only in the started shell: that one may not have opened it yet
  # when the loop below first reads it, and the last trial's acknowledgements must not count.
  : >"$work/out"
  "$game" --headless --data-dir "$data" --script "$script" >"$work/out" 2>"$work/err" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(grep -c 'burst =' "$work/out")" -ge "$wait_for" ] && break
  done
  kill -KILL "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null
  acked=$(grep 'burst =' "$work/out" | tail -n 1 | sed 's/.*= //')
  acked=${acked:-0}
  after=$(printf 'print pref burst\nprint pref name\n' |
    "$game" --headless --data-dir "$data" --script - 2>"$work/err2")
  got=$(echo "$after" | sed -n 's/^pref burst = //p')
  [ "$got" = absent ] && got=0
  if ls "$data" 2>/dev/null | grep -q corrupt || grep -q "damaged" "$work/err2"; then
    damaged=$((damaged + 1)); echo "trial $n: the save was found damaged"
  fi
  if [ "${got:-0}" -lt "$acked" ]; then
    lost=$((lost + 1)); echo "trial $n: acknowledged $acked, the save holds $got"
    sed 's/^/  next start: /' "$work/err2" | grep -v '^  next start: \[info\]' | head -5
  fi
  rm -rf "$data"
  n=$((n + 1))
done
echo "kill trials: $trials, killed mid-run: $killed, damaged saves: $damaged, lost acknowledged writes: $lost"
[ "$damaged" -eq 0 ] && [ "$lost" -eq 0 ]
