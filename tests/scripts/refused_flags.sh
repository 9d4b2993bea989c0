#!/bin/sh
# A script run ends as its lines say: the flags that time or measure a whole run are refused with
# a message naming them and exit code 105, not silently ignored.
# usage: refused_flags.sh ZORVANE CONTENT
zorvane=$1 content=$2
status=0
check() {
  out=$(echo 'frames 1' | "$zorvane" --content "$content" --script - "$@" 2>&1)
  code=$?
  if [ "$code" -ne 105 ]; then
    echo "FAIL: --script $* exited $code, not 105: $out"; status=1
  elif ! printf '%s' "$out" | grep -q -- "$1"; then
    echo "FAIL: --script $*: the message does not name $1: $out"; status=1
  fi
}
check --quit-after 2
check --stats
check --stats-after 3
check --frame-times frames.txt
check --quit-after 2 --window
check --stats --window
# The script itself still runs without them.
echo 'frames 1' | "$zorvane" --content "$content" --script - || { echo "FAIL: a plain script run"; status=1; }
exit $status
