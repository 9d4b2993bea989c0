#!/bin/sh
# Plays the desktop test menu in a virtual X server with real clicks through SDL's event queue:
# main screen -> PLAY -> mode panel -> Career -> level grid. Each screen must be drawn (not one
# flat colour), differ from the one before, and the last must show the level grid.
#   menu_clicks.sh ZORVANE CONTENT_DIR WORK_DIR
set -eu
game=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
# No sound card is needed; the dummy driver still runs the mixer.
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --content "$content" --data-dir "$work/data" --scene desktop_menu \
  --screenshot-at 0.5 "$work/main.png" \
  --click-at 1 640 370 --screenshot-at 1.5 "$work/modes.png" \
  --click-at 2 480 350 --screenshot-at 2.5 "$work/levels.png" \
  --quit-after 3

. "$(dirname "$0")/screens.sh"
check_screens main modes levels
# Level 1's button (blue, pressable) sits left of centre on the grid.
check_pixel levels.png 210 260 '4[0-9],14[0-9],21[0-9]' "no level button"
echo "menu clicks: main -> modes -> levels drawn and distinct"
