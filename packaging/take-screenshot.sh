#!/usr/bin/env bash
# Takes the software-centre screenshot (screenshots/main-window.png) from the built program: the
# sample collection's first colouring page after the splash, in the maximized window on a private
# 1280 x 720 display.
#
# usage: packaging/take-screenshot.sh BUILD-DIR [OUT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
out=${2:-$here/screenshots/main-window.png}
# shellcheck source-path=SCRIPTDIR source=../scripts/lib-display.sh
source "$here/../scripts/lib-display.sh"

app_pid=""
finish() {
  stop_pid "$app_pid" frimble
  display_stop
}
trap finish EXIT

display_start 1280x720
QT_QPA_PLATFORM=xcb "$build_dir/bin/frimble" &
app_pid=$!
wid=$(wait_for_window "$app_pid" "Frimble Colouring Pictures" 30)
# The window manager maximizes the window a moment after it shows; Next is left of the middle of the
# client area, 140 pixels above its bottom (the window's own placement).
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
# shellcheck disable=SC2153  # WIDTH, HEIGHT, X and Y come from xdotool
xdotool mousemove $((X + WIDTH / 2 + 70)) $((Y + HEIGHT - 140)) click 1
sleep 2
xdotool mousemove $((X + WIDTH - 5)) $((Y + 5))
sleep 0.5
screenshot "$out"
echo "$out"
