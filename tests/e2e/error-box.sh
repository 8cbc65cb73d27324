#!/usr/bin/env bash
# The error box of a picture file cut short, on X with openbox: Next onto the cut file opens the box,
# titled "Error" and the program's title after it, as openbox shows it; its WM_TRANSIENT_FOR names the main window, it opens centred over
# it, and after a click on the main window openbox still stacks it above; Return presses OK, and Next
# goes on to the next picture.
#
# usage: error-box.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin error-box

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
make_fixture_data "$app_dir/Data"
head -c 5 "$app_dir/Data/Page Three.rzz" >"$E2E_SCRATCH/cut"
mv "$E2E_SCRATCH/cut" "$app_dir/Data/Page Three.rzz"

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$WID" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
main_x=$WIN_X main_y=$WIN_Y main_w=$CW main_h=$CH
wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 60 ||
  fatal "the Next button never painted"

# The collection's order after the splash is the folder's: the cut file comes at the first or the
# second Next.
box=""
for tries in 1 2; do
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  box=$(wait_for_error_box 15) && break
done
[ -n "$box" ] || fatal "no box titled \"$ERROR_BOX_TITLE\" after two clicks on Next onto the cut file"
pass "Next onto the cut file opened an error box (Next clicked $tries times)"

# The title the window manager shows: its own visible name where it set one, else the box's name; and
# the main window's beside it, unchanged.
shown_title() {
  local visible
  visible=$(xprop -id "$1" -notype _NET_WM_VISIBLE_NAME 2>/dev/null | sed -n 's/^_NET_WM_VISIBLE_NAME = "\(.*\)"$/\1/p')
  [ -n "$visible" ] && echo "$visible" || net_wm_name "$1"
}
box_title=$(shown_title "$box") main_title=$(shown_title "$WID")
[ "$box_title" = "$ERROR_BOX_TITLE" ] && pass "openbox shows the box titled \"$box_title\"" ||
  fail "openbox shows the box titled \"$box_title\", expected \"$ERROR_BOX_TITLE\""
[ "$main_title" = "$CAPTION" ] && pass "and the main window still titled \"$main_title\"" ||
  fail "openbox shows the main window titled \"$main_title\" beside the box, expected \"$CAPTION\""

transient=$(xprop -id "$box" WM_TRANSIENT_FOR | grep -oE '0x[0-9a-f]+$' || true)
[ -n "$transient" ] && [ "$((transient))" = "$WID" ] && pass "the box's WM_TRANSIENT_FOR is the main window" ||
  fail "the box's WM_TRANSIENT_FOR is \"${transient:-none}\", not the main window $(printf '0x%x' "$WID")"

client_geometry "$box"
dx=$((WIN_X + CW / 2 - main_x - main_w / 2)) dy=$((WIN_Y + CH / 2 - main_y - main_h / 2))
echo "the box ${CW}x${CH} at ($WIN_X,$WIN_Y), the main window ${main_w}x${main_h} at ($main_x,$main_y): centres ($dx,$dy) apart"
((${dx#-} <= main_w / 10 && ${dy#-} <= main_h / 10)) && pass "the box opened centred over the main window" ||
  fail "the box opened at ($WIN_X,$WIN_Y), not centred over the main window"

# A click on the main window's panel, away from the box: openbox's stacking keeps the box above.
xdotool mousemove $((main_x + PANEL_L + 30)) $((main_y + PANEL_T + 30)) click 1
sleep 1
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -oE '0x[0-9a-f]+' | while read -r id; do echo $((id)); done)
above=$(awk -v main="$WID" -v box="$box" '$1 == main { m = NR } $1 == box { b = NR } END { print (m && b && b > m) ? "yes" : "no" }' <<<"$stacking")
grab "$E2E_SCRATCH/after-click.rgb"
save_png "$E2E_SCRATCH/after-click.rgb" "$E2E_ARTEFACTS/box-after-click.png"
[ "$above" = yes ] && pass "after a click on the main window openbox stacks the box above it" ||
  fail "after a click on the main window the box is not above it: stacking $(xargs <<<"$stacking")"

WIN_X=$main_x WIN_Y=$main_y CW=$main_w CH=$main_h
no_box_left() { [ -z "$(error_boxes)" ]; }
press_in "$box" Return
wait_until 20 no_box_left && pass "Return pressed OK and closed the box" || fail "Return did not close the box"

# Next goes on past the cut file: the panel changes from what showed behind the box.
grab "$E2E_SCRATCH/behind.rgb"
click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
panel=($((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2)))
wait_for_region_change "$E2E_SCRATCH/behind.rgb" "$E2E_SCRATCH/next.rgb" "${panel[@]}" &&
  pass "after the box Next goes on to the next picture" || fail "after the box Next changed nothing in the panel"
no_box_left && pass "no other box came" || fail "another box came"

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
e2e_end
