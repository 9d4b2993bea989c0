#!/bin/sh
# Renews docs/gallery/: one screenshot of each scene and mode, taken from the window build under a
# virtual X server by an automation script on a fresh save, then shrunk to 960x540 and 256
# colours so the repository stays small.
#   tools/make_gallery.sh [ZORVANE] [OUT_DIR]   (defaults: build/release/zorvane, docs/gallery)
set -eu
game=${1:-build/release/zorvane}
out=${2:-docs/gallery}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-gallery-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

cat > "$work/gallery.zvs" <<SCRIPT
seed 7
# Start-up on a fresh save: the consent panel.
scene startup
run 1
screenshot $work/startup.png
press /Canvas/gdpr_panel/agree
run 6 until scene menu
pref set openusername_Panel int 1

# The menu in its depot, the bus garage's showroom, the settings, the driver's profile, the
# vehicle list, the mode panel and the career level grid.
scene menu
run 1
screenshot $work/menu.png
press /Canvas/main_panel/garage
run 2
screenshot $work/showroom.png
press /Canvas/garage_panel/back
run 1
press /Canvas/main_panel/settings
run 1
screenshot $work/settings.png
press /Canvas/setting_panel/close
run 2
press /Canvas/main_panel/profile
run 1
screenshot $work/profile.png
press /Canvas/UserNamePanel/later
run 1
press /Canvas/main_panel/play
run 1
screenshot $work/garage.png
press /Canvas/weapon_panel/next
run 1
screenshot $work/modes.png
press /Canvas/mode_Panel/modes/mode_1/unselected
run 1
screenshot $work/levels.png

# Each mode's first level: its start panel, then a few seconds of driving.
pref set mode int 1
pref set level_no int 1
scene career
run 1
screenshot $work/career_start.png
press /Start/StartPanel/play
drive 0.6 0 3
screenshot $work/career.png
# Driven to the first stop: the doors open and the passengers walk to the bus.
autopilot to /career_level_1/Stop_0
run 90 until field tag:Player:VehicleLooks.doors_open true
run 0.3
screenshot $work/career_stop.png
# From above: the passengers walk to the bus's front door, and at the drop-off they step out of
# its middle door and cross to the drop area.
set tag:MainCamera:ChaseCamera.view "top"
set tag:MainCamera:ChaseCamera.top_height 11
set tag:MainCamera:ChaseCamera.top_distance 9
run 0.45
screenshot $work/career_boarding.png
run 10 until field tag:Player:VehicleLooks.doors_open false
set tag:MainCamera:ChaseCamera.view "chase"
autopilot to /career_level_1/Stop_1
run 120 until field tag:Player:VehicleLooks.doors_open true
set tag:MainCamera:ChaseCamera.view "top"
run 0.6
screenshot $work/career_dropoff.png
set tag:MainCamera:ChaseCamera.view "chase"
call ingameguiPickUp Win_game
run 3
screenshot $work/career_success.png

pref set mode int 3
pref set snow_level int 1
scene snow
run 1
press /Start/StartPanel/play
drive 0.6 0 3
screenshot $work/snow.png
# Its first stop from above: snow on the cars and the roofs, people in winter clothes.
autopilot to /snow_level_1/Stop_0
run 90 until field tag:Player:VehicleLooks.doors_open true
set tag:MainCamera:ChaseCamera.view "top"
set tag:MainCamera:ChaseCamera.top_height 11
set tag:MainCamera:ChaseCamera.top_distance 9
run 0.6
screenshot $work/snow_stop.png

pref set mode int 4
pref set parking_level int 1
scene Parking
run 1
press /Start/StartPanel/play
drive 0.4 0 2
screenshot $work/parking.png

pref set mode int 2
pref set race_level int 1
scene race
run 2.5
screenshot $work/race_search.png
run 9.5
drive 1 0 3
screenshot $work/race.png
SCRIPT

SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --window --window-size 1280x720 --script "$work/gallery.zvs"
for shot in "$work"/*.png; do
  convert "$shot" -resize 960x540 -colors 256 "PNG8:$out/$(basename "$shot")"
done
ls -l "$out"
