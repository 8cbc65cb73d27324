#!/usr/bin/env bash
# The platform layer's controls on a real X server: the window made by PlatformWindow.cpp shows its
# white bordered panel, the stretched two-colour picture filling exactly its control, and the painted
# button in its face colour; a click on the button closes the window and the program ends with 0.
#
# usage: platform-window.sh PATH-TO-e2e_platform_window
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin platform-window

program=$1
title="Frimble Platform Window"
white="255 255 255"

e2e_display 800x600
start_program program.log "$program"
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the window \"$title\" did not show"
[ "$(wc -l <<<"$wid")" -eq 1 ] || fatal "more than one window named \"$title\": $wid"
client_geometry "$wid"
pass "window $wid: client area ${CW}x${CH} at ($WIN_X,$WIN_Y)"
[ "$CW" -eq 400 ] && [ "$CH" -eq 300 ] || fail "client area is ${CW}x${CH}, expected 400x300"

# Screen position of a point given in the form's client coordinates.
sx() { echo $((WIN_X + $1)); }
sy() { echo $((WIN_Y + $1)); }

# The layout of PlatformWindow.cpp, in client coordinates.
panel_l=20 panel_t=20 panel_w=240 panel_h=180
image_l=$((panel_l + 40)) image_t=$((panel_t + 30)) image_w=160 image_h=120
button_l=20 button_t=230 button_w=150 button_h=40

wait_for_colour "$E2E_SCRATCH/window.rgb" "$(sx $((button_l + 5)))" "$(sy $((button_t + 20)))" "$FACE_RGB" 20 ||
  fail "the button never showed its face colour"
save_png "$SHOT" "$E2E_ARTEFACTS/window.png"

check_pixel "button face, left" "$(sx $((button_l + 5)))" "$(sy $((button_t + 20)))" "$FACE_RGB"
check_pixel "button face, top right" "$(sx $((button_l + button_w - 7)))" "$(sy $((button_t + 6)))" "$FACE_RGB"
check_pixel "button face, bottom left" "$(sx $((button_l + 6)))" "$(sy $((button_t + button_h - 7)))" "$FACE_RGB"

check_pixel "panel, top left inside" "$(sx $((panel_l + 4)))" "$(sy $((panel_t + 4)))" "$white"
check_pixel "panel, bottom right inside" "$(sx $((panel_l + panel_w - 5)))" "$(sy $((panel_t + panel_h - 5)))" "$white"
check_pixel "panel, above the picture" "$(sx $((image_l + 80)))" "$(sy $((image_t - 3)))" "$white"
check_pixel "panel, below the picture" "$(sx $((image_l + 80)))" "$(sy $((image_t + image_h + 2)))" "$white"
check_pixel "panel, left of the picture" "$(sx $((image_l - 2)))" "$(sy $((image_t + 60)))" "$white"
check_pixel "panel, right of the picture" "$(sx $((image_l + image_w + 1)))" "$(sy $((image_t + 60)))" "$white"

# The single border: a line at the panel's edge that is neither the panel's white nor the form's grey.
for edge in "$panel_l $((panel_t + 90))" "$((panel_l + panel_w - 1)) $((panel_t + 90))" \
            "$((panel_l + 120)) $panel_t" "$((panel_l + 120)) $((panel_t + panel_h - 1))"; do
  read -r ex ey <<<"$edge"
  got=$(pixel_at "$(sx "$ex")" "$(sy "$ey")")
  if colour_near "$got" "$white" 40 || colour_near "$got" "64 64 64" 0; then
    fail "panel border at client ($ex,$ey) is $got: no border line"
  else
    pass "panel border at client ($ex,$ey) is $got"
  fi
done

# The 8 x 6 picture stretched twenty times: red left, blue right, pure away from the seam at 80,
# reaching the control's corners.
check_pixel "picture red, top left corner" "$(sx "$image_l")" "$(sy "$image_t")" "255 0 0" 2
check_pixel "picture red, left half" "$(sx $((image_l + 60)))" "$(sy $((image_t + 60)))" "255 0 0" 2
check_pixel "picture red, bottom left corner" "$(sx "$image_l")" "$(sy $((image_t + image_h - 1)))" "255 0 0" 2
check_pixel "picture blue, right half" "$(sx $((image_l + 100)))" "$(sy $((image_t + 60)))" "0 0 255" 2
check_pixel "picture blue, bottom right corner" "$(sx $((image_l + image_w - 1)))" "$(sy $((image_t + image_h - 1)))" "0 0 255" 2

click_to_exit "$button_l" "$button_t" "$button_w" "$button_h" "the button" || true

e2e_end
