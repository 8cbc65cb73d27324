#!/usr/bin/env bash
# The program on a copy of the sample collection, as a user sees it: the splash picture inside the
# white panel, fitted and centred; each click on Next shows another picture, fitted and centred,
# until after as many clicks as there are pictures the splash is back, and Back then shows the last
# one again. Then the program is killed (SIGKILL) at random moments while Next is being clicked:
# afterwards every file of the collection still has its name and its bytes.
#
# usage: showing-pictures.sh PATH-TO-frimble PATH-TO-SAMPLE-Data
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin showing-pictures

sample=$2
[ -f "$sample/Splashscreen.rzz" ] || fatal "no sample collection with a Splashscreen.rzz in $sample"

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
cp -R "$sample" "$app_dir/Data"
digest_before=$(folder_digest "$app_dir/Data")

# The natural sizes of the pictures, read from revealed copies.
pictures=()
sizes=()
while IFS= read -r -d '' file; do
  pictures+=("$(basename "$file")")
  sizes+=("$(concealed_picture_size "$file")")
done < <(find "$app_dir/Data" -maxdepth 1 -type f -name '*.rzz' -print0 | sort -z)
count=${#pictures[@]}
((count >= 2)) || fatal "the sample collection has $count picture(s); stepping needs two or more"
echo "collection: $count pictures"
read -r splash_w splash_h <<<"$(concealed_picture_size "$app_dir/Data/Splashscreen.rzz")"

e2e_display 1024x768

# Starts the program on the copy and waits until its maximized window shows; sets WID and the
# layout. Returns 1 when the Next button never painted where the resize placement puts it.
start_viewer() {
  start_program "program-$1.log" "$app_dir/frimble"
  WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "run $1: no window \"$CAPTION\" showed"
  [ "$(wc -l <<<"$WID")" -eq 1 ] && [ -z "$(error_boxes)" ] ||
    fatal "run $1: more than one window named \"$CAPTION\" or an error box"
  wait_for_maximized "$WID" 20 || fatal "run $1: the window is not maximized: frame $FRAME, state: $WM_STATE"
  main_window_layout
  wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 5
}

# The panel's inside, its border left out, as "w h x y" on the screen.
panel_inside() {
  echo "$((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2))"
}

# The dark pixels of the panel's inside in screenshot FILE, as a box "w h x y" on the screen.
panel_dark_box() {
  local w h x y
  read -r w h x y <<<"$(panel_inside)"
  dark_box "$1" "$w" "$h" "$x" "$y"
}

# Clicks a button and waits until the panel shows something else than in screenshot BEFORE and has
# settled; the new screenshot goes to AFTER.
click_and_wait_for_change() {
  local before=$1 after=$2 w h x y
  shift 2
  read -r w h x y <<<"$(panel_inside)"
  click_control "$@"
  wait_for_region_change "$before" "$after" "$w" "$h" "$x" "$y"
}

# --- the splash picture, then every picture with Next ----------------------------------------------

step_shot() { echo "$E2E_SCRATCH/step-$1.rgb"; }
if ! start_viewer 0; then
  save_png "$SHOT" "$E2E_ARTEFACTS/not-laid-out.png"
  fatal "the Next button never showed where the placement for the client area ${CW}x${CH} puts it (see not-laid-out.png)"
fi
cp "$SHOT" "$(step_shot 0)"
save_png "$(step_shot 0)" "$E2E_ARTEFACTS/splash.png"
fitted_picture_rect "$splash_w" "$splash_h"
splash_rect="$PIC_W $PIC_H $PIC_L $PIC_T"
box=$(panel_dark_box "$(step_shot 0)")
dark=$(dark_fraction "$(step_shot 0)" "$PIC_W" "$PIC_H" "$PIC_L" "$PIC_T")
if box_inside "$box" "$splash_rect" && awk -v d="$dark" 'BEGIN { exit !(d > 0.001) }'; then
  pass "the splash (${splash_w}x${splash_h}) shows inside its fitted place $splash_rect: lines span $box, $dark dark"
else
  fail "the splash (${splash_w}x${splash_h}) should show inside $splash_rect (w h x y): lines span $box, $dark of it dark"
fi

# Fitted places of all the pictures: a picture shown must lie inside the place of one of its size.
rects=()
for i in "${!pictures[@]}"; do
  read -r pw ph <<<"${sizes[i]}"
  fitted_picture_rect "$pw" "$ph"
  rects+=("$PIC_W $PIC_H $PIC_L $PIC_T")
done

for ((step = 1; step <= count; step++)); do
  if ! click_and_wait_for_change "$(step_shot $((step - 1)))" "$(step_shot "$step")" \
      "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"; then
    save_png "$(step_shot "$step")" "$E2E_ARTEFACTS/next-$step.png"
    fail "Next click $step: the panel did not change"
    break
  fi
  ((step == 1)) && save_png "$(step_shot 1)" "$E2E_ARTEFACTS/next-1.png"
  box=$(panel_dark_box "$(step_shot "$step")")
  placed=""
  for i in "${!pictures[@]}"; do
    box_inside "$box" "${rects[i]}" && { placed="${sizes[i]/ /x} picture's, ${rects[i]}"; break; }
  done
  if [ -n "$placed" ]; then
    pass "Next click $step: the panel changed; lines span $box, inside the fitted place of a $placed"
  else
    save_png "$(step_shot "$step")" "$E2E_ARTEFACTS/next-$step.png"
    fail "Next click $step: the lines span $box, inside no picture's fitted place"
  fi
done

read -r w h x y <<<"$(panel_inside)"
if [ -f "$(step_shot "$count")" ]; then
  differing=$(region_difference "$(step_shot 0)" "$(step_shot "$count")" "$w" "$h" "$x" "$y")
  [ "$differing" = 0 ] && pass "after $count clicks on Next the splash shows again" ||
    fail "after $count clicks on Next the panel differs from the splash in $differing pixels"
  if click_and_wait_for_change "$(step_shot "$count")" "$E2E_SCRATCH/back.rgb" "$BACK_L" "$BACK_T" "$BACK_W" "$BACK_H"; then
    differing=$(region_difference "$(step_shot $((count - 1)))" "$E2E_SCRATCH/back.rgb" "$w" "$h" "$x" "$y")
    [ "$differing" = 0 ] && pass "Back from the splash shows the last picture again" ||
      fail "Back from the splash: the panel differs from the last picture in $differing pixels"
  else
    fail "Back from the splash: the panel did not change"
  fi
fi

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
[ "$(folder_digest "$app_dir/Data")" = "$digest_before" ] && pass "after a normal run Data is unchanged" ||
  fail "after a normal run Data changed: $(diff <(echo "$digest_before") <(folder_digest "$app_dir/Data") | xargs)"

# --- killed at random moments while pictures are being read -----------------------------------------

kills=30
kills_harmless=yes
not_laid_out=0
delay() { sleep "0.$(printf '%03d' $((RANDOM % 301)))"; }  # 0 to 300 ms
for ((run = 1; run <= kills; run++)); do
  # A window left with a stale layout still gets its clicks and its kill; it is reported below.
  start_viewer "$run" || { not_laid_out=$((not_laid_out + 1)); save_png "$SHOT" "$E2E_ARTEFACTS/not-laid-out-$run.png"; }
  clicks=$((1 + RANDOM % 4))
  for ((c = 1; c <= clicks; c++)); do
    click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
    ((c == clicks)) || delay
  done
  delay
  kill -KILL "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  forget_pid "$APP_PID"
  digest_now=$(folder_digest "$app_dir/Data")
  if [ "$digest_now" != "$digest_before" ]; then
    fail "killed during run $run (after $clicks clicks on Next), Data changed: $(diff <(echo "$digest_before") <(echo "$digest_now") | xargs)"
    kills_harmless=no
    break
  fi
done
[ "$not_laid_out" -eq 0 ] ||
  fail "in $not_laid_out of $kills starts the controls were not placed for the maximized window (see not-laid-out-*.png)"
[ "$kills_harmless" = no ] || pass "$kills kills at random moments among clicks on Next left every file's name and bytes as they were"

e2e_end
