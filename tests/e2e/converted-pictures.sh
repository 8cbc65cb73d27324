#!/usr/bin/env bash
# Pictures that frimble-pictures add converted, on screen in the real window: an A4 PDF page, a WebP
# and a HEIC stored turned (with the EXIF and the rotation that turn them back) and an AVIF, each added
# into a Data folder of its own and shown by the program at its start. Each is white with its top-left
# quarter black: the dark pixels on screen must be the top-left quarter of the place the picture's
# upright size is fitted to, so the page shows, upright and fitted.
#
# usage: converted-pictures.sh PATH-TO-frimble PATH-TO-frimble-pictures PATH-TO-e2e_converted_fixtures
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin converted-pictures

frimble=$1 tool=$2 fixtures=$3
inputs="$E2E_SCRATCH/inputs"
mkdir -p "$inputs"
QT_QPA_PLATFORM=offscreen "$fixtures" "$inputs" || fatal "the fixtures could not be made"

e2e_display 1024x768

# name in inputs, the upright size the added picture must have
cases=("Book.pdf 2480 3508" "web.webp 800 600" "photo.heic 800 600" "picture.avif 800 600")
for c in "${cases[@]}"; do
  read -r input want_w want_h <<<"$c"
  app_dir="$E2E_SCRATCH/app-${input%.*}"
  mkdir -p "$app_dir/Data"
  copy_program "$frimble" "$app_dir"
  if ! "$tool" add --data "$app_dir/Data" "$inputs/$input" >"$E2E_ARTEFACTS/add-$input.log" 2>&1; then
    fail "$input: add failed: $(tr '\n' ' ' <"$E2E_ARTEFACTS/add-$input.log")"
    continue
  fi
  added=$(find "$app_dir/Data" -name '*.rzz' -print -quit)
  read -r w h <<<"$(concealed_picture_size "$added")"
  [ "$w $h" = "$want_w $want_h" ] && pass "$input: added as $(basename "$added"), ${w}x${h}" ||
    fail "$input: added as ${w}x${h}, not ${want_w}x${want_h}"

  start_program "program-${input%.*}.log" "$app_dir/frimble"
  WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "$input: no window \"$CAPTION\" showed"
  wait_for_maximized "$WID" 20 || fatal "$input: the window is not maximized: frame $FRAME, state: $WM_STATE"
  main_window_layout
  fitted_picture_rect "$want_w" "$want_h"
  quarter="$((PIC_W / 2)) $((PIC_H / 2)) $PIC_L $PIC_T"
  # The panel's inside, its border left out; waits until the dark quarter has been painted.
  inside_w=$((PANEL_W - 4)) inside_h=$((PANEL_H - 4)) inside_x=$((WIN_X + PANEL_L + 2)) inside_y=$((WIN_Y + PANEL_T + 2))
  SHOT="$E2E_SCRATCH/shot.rgb"
  box="0 0 0 0"
  deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    grab "$SHOT"
    box=$(dark_box "$SHOT" "$inside_w" "$inside_h" "$inside_x" "$inside_y")
    box_matches "$box" "$quarter" 3 && break
    sleep 0.2
  done
  save_png "$SHOT" "$E2E_ARTEFACTS/${input%.*}.png"
  if box_matches "$box" "$quarter" 3; then
    pass "$input: shows upright and fitted: its dark quarter spans $box, the top-left quarter of $PIC_W $PIC_H $PIC_L $PIC_T"
  else
    fail "$input: its dark quarter spans $box, not the top-left quarter $quarter of its fitted place (see ${input%.*}.png)"
  fi
  click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
done

e2e_end
