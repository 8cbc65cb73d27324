#!/usr/bin/env bash
# The white panel behind pictures with transparent parts, and behind no picture at all, in the real
# main window. For each collection the panel's inside is white wherever no opaque pixel of a picture
# lies (never the window's grey showing through the picture view), and its border runs whole along
# all four edges:
#   rgba-png     the splash is an RGBA PNG on a fully transparent ground
#   gif-index    the splash is a GIF whose ground is its transparent palette index
#   empty-data   the Data folder holds no pictures
#   no-data      there is no Data folder
#   failed-splash  the splash is not a picture (every reader refuses it): nothing is shown; any
#                  error box is answered first
#
# usage: panel-white.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin panel-white

white="255 255 255"
border="100 100 100"  # the panel's single-line border
raw="$E2E_SCRATCH/raw"
mkdir -p "$raw"

# A colouring page on a transparent ground: a frame along all four edges (its dark box is the whole
# picture) and a ring in the middle, the rest fully transparent.
"$IM_CONVERT" -size 1200x1600 xc:none -fill none -stroke black -strokewidth 24 \
  -draw "rectangle 0,0 1199,1599" -draw "circle 600,800 600,600" -define png:color-type=6 "$raw/rgba.png"
"$IM_CONVERT" -size 500x300 xc:none -fill none -stroke black -strokewidth 12 \
  -draw "rectangle 0,0 499,299" -draw "circle 250,150 250,100" "$raw/index.gif"
[ "$("$IM_IDENTIFY" -format '%[channels]' "$raw/rgba.png")" = srgba ] || fatal "rgba.png has no alpha channel"
printf 'not a picture at all, only some words\n' >"$raw/broken.bin"

e2e_display 1024x768

# Answers every error box of the program APP_PID with Return until none is left for a second; prints
# how many boxes it answered.
answer_error_boxes() {
  local answered=0 quiet=0 id
  while ((quiet < 10 && answered < 10)); do
    local found=0
    for id in $(error_boxes); do
      found=1
      xdotool windowactivate "$id" 2>/dev/null || true
      sleep 0.3
      xdotool key Return
      answered=$((answered + 1))
      sleep 0.3
    done
    if ((found)); then quiet=0; else quiet=$((quiet + 1)); fi
    sleep 0.1
  done
  echo "$answered"
}

# The main window among the program's windows of that name: the largest one.
main_window_id() {
  local id best="" best_area=0 w h
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" --name "^${CAPTION}\$" 2>/dev/null || true); do
    read -r w h <<<"$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p; s/^ *Height: *//p' | xargs)"
    if ((w * h > best_area)); then best=$id best_area=$((w * h)); fi
  done
  echo "$best"
}

# Fraction of pixels in region W H X Y of the last screenshot that are not pure white.
not_white_fraction() {
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$SHOT" "$@")" -colorspace gray \
    -threshold 99.9% -format '%[fx:1-mean]' info:
}

# "min max" of the grey levels in region W H X Y of the last screenshot.
grey_range() {
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$SHOT" "$@")" -colorspace gray \
    -format '%[fx:round(minima*255)] %[fx:round(maxima*255)]' info:
}

# Runs the program on collection CASE (set up by the caller in $app_dir/Data) and checks the panel.
# PICTURE is "w h" of the splash when it shows one, empty when nothing is to be shown.
check_case() {
  local name=$1 picture=$2 boxes_expected=$3
  start_program "program-$name.log" "$app_dir/frimble"
  local deadline=$((SECONDS + 30)) wid=""
  while [ -z "$wid" ] && ((SECONDS <= deadline)); do
    kill -0 "$APP_PID" 2>/dev/null || fatal "$name: the program ended before showing a window"
    # While an error box is open the main window may not have shown yet.
    if ((boxes_expected)); then answer_error_boxes >/dev/null; fi
    wid=$(main_window_id)
    sleep 0.1
  done
  [ -n "$wid" ] || fatal "$name: no window \"$CAPTION\" showed"
  if ((boxes_expected)); then
    local answered
    answered=$(answer_error_boxes)
    pass "$name: answered $answered more error box(es) after the window showed"
  fi
  wait_for_maximized "$wid" 20 || fatal "$name: not maximized: frame $FRAME, state: $WM_STATE"
  main_window_layout
  wait_for_colour "$E2E_SCRATCH/$name.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 20 ||
    fail "$name: the Next button never showed its face colour"
  sleep 0.5  # any repaint after the last resize
  grab "$E2E_SCRATCH/$name.rgb"
  save_png "$SHOT" "$E2E_ARTEFACTS/$name.png"

  local px=$((WIN_X + PANEL_L)) py=$((WIN_Y + PANEL_T))
  # The border: every pixel of each edge line is the border colour, none is covered.
  local edge range
  for edge in "$PANEL_W 1 $px $py" "$PANEL_W 1 $px $((py + PANEL_H - 1))" \
              "1 $PANEL_H $px $py" "1 $PANEL_H $((px + PANEL_W - 1)) $py"; do
    # shellcheck disable=SC2086  # the region's four numbers
    range=$(grey_range $edge)
    [ "$range" = "100 100" ] && pass "$name: border line $edge is whole" ||
      fail "$name: border line $edge has grey levels $range, expected 100 throughout"
  done

  local inside_w=$((PANEL_W - 2)) inside_h=$((PANEL_H - 2)) inside_x=$((px + 1)) inside_y=$((py + 1))
  if [ -z "$picture" ]; then
    local fraction
    fraction=$(not_white_fraction "$inside_w" "$inside_h" "$inside_x" "$inside_y")
    awk -v f="$fraction" 'BEGIN { exit !(f == 0) }' && pass "$name: the panel's inside is white throughout" ||
      fail "$name: $fraction of the panel's inside is not white"
    return
  fi
  local w h
  read -r w h <<<"$picture"
  fitted_picture_rect "$w" "$h"
  local got_box
  got_box=$(dark_box "$SHOT" "$inside_w" "$inside_h" "$inside_x" "$inside_y")
  box_matches "$got_box" "$PIC_W $PIC_H $PIC_L $PIC_T" 2 && pass "$name: the picture shows at $got_box" ||
    fail "$name: the picture's lines span $got_box, expected $PIC_W $PIC_H $PIC_L $PIC_T"
  # Inside the picture, between its frame and its ring, it is transparent: the panel's white.
  local spot
  for spot in "15 15" "85 15" "15 85" "85 85" "50 12" "12 50"; do
    read -r fx fy <<<"$spot"
    check_pixel "$name: transparent part at ${fx}% ${fy}% of the picture" \
      $((PIC_L + PIC_W * fx / 100)) $((PIC_T + PIC_H * fy / 100)) "$white"
  done
  # And around the picture the panel is white too.
  check_pixel "$name: panel left of the picture" $(((px + PIC_L) / 2)) $((PIC_T + PIC_H / 2)) "$white"
  check_pixel "$name: panel below the picture" $((PIC_L + PIC_W / 2)) $(((PIC_T + PIC_H + py + PANEL_H) / 2)) "$white"
  stop_pid "$APP_PID" program
  forget_pid "$APP_PID"
}

app_dir="$E2E_SCRATCH/app"
reset_app() {
  rm -rf "$app_dir"
  mkdir -p "$app_dir"
  cp "$1" "$app_dir/frimble"
}
program=$1

reset_app "$program"
mkdir "$app_dir/Data"
toggle_concealment "$raw/rgba.png" "$app_dir/Data/Splashscreen.rzz"
check_case rgba-png "1200 1600" 0

reset_app "$program"
mkdir "$app_dir/Data"
toggle_concealment "$raw/index.gif" "$app_dir/Data/Splashscreen.rzz"
check_case gif-index "500 300" 0

reset_app "$program"
mkdir "$app_dir/Data"
check_case empty-data "" 0
stop_pid "$APP_PID" program && forget_pid "$APP_PID"

reset_app "$program"
check_case no-data "" 0
stop_pid "$APP_PID" program && forget_pid "$APP_PID"

reset_app "$program"
mkdir "$app_dir/Data"
cp "$raw/broken.bin" "$app_dir/Data/Splashscreen.rzz"
check_case failed-splash "" 1
stop_pid "$APP_PID" program && forget_pid "$APP_PID"

e2e_end
