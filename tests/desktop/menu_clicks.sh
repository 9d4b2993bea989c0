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

fail() { echo "FAIL: $*"; exit 1; }
for shot in main modes levels; do
  [ -s "$work/$shot.png" ] || fail "$shot.png was not written"
  size=$(identify -format "%wx%h" "$work/$shot.png")
  [ "$size" = "1280x720" ] || fail "$shot.png is $size, not 1280x720"
  spread=$(convert "$work/$shot.png" -colorspace Gray -format "%[fx:standard_deviation*1000]" info:)
  [ "${spread%.*}" -gt 20 ] || fail "$shot.png is blank (spread $spread)"
done
differ() {
  # compare exits 1 when the pictures differ; the pixel count goes to stderr.
  n=$(compare -metric AE -fuzz 2% "$work/$1.png" "$work/$2.png" null: 2>&1 || true)
  [ "${n%.*}" -gt 10000 ] || fail "$1.png and $2.png are the same screen ($n pixels differ)"
}
differ main modes
differ modes levels
# Level 1's button (blue, pressable) sits left of centre on the grid.
pixel=$(convert "$work/levels.png" -format "%[fx:int(255*p{210,260}.r)],%[fx:int(255*p{210,260}.g)],%[fx:int(255*p{210,260}.b)]" info:)
case $pixel in
  4[0-9],14[0-9],21[0-9]) ;;
  *) fail "no level button at 210,260 of levels.png (colour $pixel)" ;;
esac
echo "menu clicks: main -> modes -> levels drawn and distinct"
