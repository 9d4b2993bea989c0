#!/bin/sh
# Plays the real game from scene 0 on a fresh save in a virtual X server with real clicks:
# consent (Agree) -> name panel (Later) -> Play -> the interstitial's Close -> vehicle list
# (Next) -> mode panel (Career) -> career level grid. Each screen must be drawn (not one flat
# colour) and differ from the one before; the last must show the grid's first level open.
# The clicks are the centres of the buttons as tools/make_menu.py lays them out at 1280x720,
# each a second after the last so the panels' delays (1.4 s consent, 0.5 s mode switch) are over.
#   real_menu_clicks.sh ZORVANE CONTENT_DIR WORK_DIR
set -eu
game=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --content "$content" --data-dir "$work/data" \
  --screenshot-at 0.8 "$work/consent.png" \
  --click-at 1 476 553 --screenshot-at 6.5 "$work/name.png" \
  --click-at 7 640 580 --screenshot-at 7.8 "$work/main.png" \
  --click-at 8 640 314 --screenshot-at 8.8 "$work/interstitial.png" \
  --click-at 9 1220 40 --screenshot-at 9.8 "$work/vehicles.png" \
  --click-at 10 1160 663 --screenshot-at 10.8 "$work/modes.png" \
  --click-at 11 640 338 --screenshot-at 12 "$work/levels.png" \
  --quit-after 12.5

. "$(dirname "$0")/screens.sh"
check_screens consent name main interstitial vehicles modes levels
# Level 1's button (blue, pressable) is the grid's top-left cell.
check_pixel levels.png 150 280 '4[0-9],1[34][0-9],2[0-2][0-9]' "no open level button"
echo "real menu clicks: consent -> name -> main -> interstitial -> vehicles -> modes -> levels"
