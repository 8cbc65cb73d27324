#!/usr/bin/env bash
# The program's main window on a real X server, run as a user would: from a folder holding a copy of
# the program and a small concealed collection beside it. It shows the caption, opens maximized over
# the work area, paints the four buttons in their face colour where the resize placement puts them,
# the white panel with the splash picture fitted and centred in it, and the logo at the bottom left;
# a click on Exit ends it with status 0, and the collection's files are as they were.
#
# usage: main-window.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin main-window

white="255 255 255"
logo="$REPO_DIR/assets/logo.gif"

# The program reads the Data folder beside its executable, so both go into a scratch folder.
app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
make_fixture_data "$app_dir/Data"
digest_before=$(folder_digest "$app_dir/Data")
read -r splash_w splash_h <<<"$(concealed_picture_size "$app_dir/Data/Splashscreen.rzz")"

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
if [ "$(wc -l <<<"$wid")" -ne 1 ] || [ -n "$(error_boxes)" ]; then
  screenshot "$E2E_ARTEFACTS/windows.png"  # shows the windows: the main one and what else
  fatal "more than one window named \"$CAPTION\" or an error box: $(xargs <<<"$wid $(error_boxes)")"
fi
pass "window $wid is named \"$CAPTION\""

# It takes no text: Qt's default input method plugin is not loaded (a session's own would be).
input_methods=$( (grep -o '[^/]*platforminputcontext[^/]*\.so' "/proc/$APP_PID/maps" || true) | sort -u | xargs)
[ -z "$input_methods" ] && pass "no input method plugin is loaded" ||
  fail "input method plugins loaded: $input_methods"

net_name=$(xprop -id "$wid" _NET_WM_NAME)
[ "$net_name" = "_NET_WM_NAME(UTF8_STRING) = \"$CAPTION\"" ] && pass "its title reads \"$CAPTION\"" ||
  fail "its title is: $net_name"

# The window's icon carries the sizes the program ships, for the task bar and the window list (Qt
# leaves the 256 x 256 one out of the X property). It is set once the first frame is on screen; until
# then openbox puts its own 48 x 48 default icon on a window that has none.
expected_icon_sizes="16 x 16 24 x 24 32 x 32 48 x 48 64 x 64 128 x 128"
icon_sizes=""
for _ in $(seq 100); do
  icon_sizes=$(xprop -id "$wid" -notype _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -dc '0-9 x\n' | xargs)
  [ "$icon_sizes" = "$expected_icon_sizes" ] && break
  sleep 0.1
done
[ "$icon_sizes" = "$expected_icon_sizes" ] &&
  pass "its icon has the sizes 16 to 128" || fail "its icon's sizes are: ${icon_sizes:-none}"

# Maximized: the window manager says so, and the frame covers the work area exactly.
if wait_for_maximized "$wid" 20; then
  pass "maximized: frame $FRAME is the work area; client area ${CW}x${CH} at ($WIN_X,$WIN_Y)"
else
  fail "not maximized over the work area $WORKAREA: frame $FRAME, state: $WM_STATE"
fi

main_window_layout
sx() { echo $((WIN_X + $1)); }
sy() { echo $((WIN_Y + $1)); }

wait_for_colour "$E2E_SCRATCH/window.rgb" "$(sx $((EXIT_L + 5)))" "$(sy $((EXIT_T + 20)))" "$FACE_RGB" 20 ||
  fail "the Exit button never showed its face colour"
save_png "$SHOT" "$E2E_ARTEFACTS/window.png"

# Each button's face, sampled inside its frame and away from the centred caption.
for button in EXIT PRINT BACK NEXT; do
  l=${button}_L t=${button}_T w=${button}_W h=${button}_H
  check_pixel "$button face, left" "$(sx $((${!l} + 5)))" "$(sy $((${!t} + ${!h} / 2)))" "$FACE_RGB"
  check_pixel "$button face, top right" "$(sx $((${!l} + ${!w} - 7)))" "$(sy $((${!t} + 5)))" "$FACE_RGB"
done

# The panel is white around the picture, and the picture (its frame line runs along all four edges)
# fills exactly the rectangle the fitting gives.
fitted_picture_rect "$splash_w" "$splash_h"
pass "splash ${splash_w}x${splash_h} fitted to ${PIC_W}x${PIC_H} at ($PIC_L,$PIC_T)"
for spot in "5 5" "$((PANEL_W - 6)) 5" "5 $((PANEL_H - 6))" "$((PANEL_W - 6)) $((PANEL_H - 6))" \
            "$(((PIC_L - WIN_X - PANEL_L) / 2)) $((PANEL_H / 2))" \
            "$(((PANEL_W + PIC_L + PIC_W - WIN_X - PANEL_L) / 2)) $((PANEL_H / 2))"; do
  read -r px py <<<"$spot"
  check_pixel "panel at ($px,$py)" "$(sx $((PANEL_L + px)))" "$(sy $((PANEL_T + py)))" "$white"
done
# The panel's single border runs exactly along its placed edges, with white just inside.
for edge in "0 $((PANEL_H / 3)) 1 0" "$((PANEL_W - 1)) $((PANEL_H / 3)) -1 0" \
            "$((PANEL_W / 3)) 0 0 1" "$((PANEL_W / 3)) $((PANEL_H - 1)) 0 -1"; do
  read -r ex ey dx dy <<<"$edge"
  border=$(pixel_at "$(sx $((PANEL_L + ex)))" "$(sy $((PANEL_T + ey)))")
  inside=$(pixel_at "$(sx $((PANEL_L + ex + dx)))" "$(sy $((PANEL_T + ey + dy)))")
  if ! colour_near "$border" "$white" 60 && colour_near "$inside" "$white" 0; then
    pass "panel border at panel ($ex,$ey) is $border, white inside"
  else
    fail "panel border at panel ($ex,$ey) is $border and $inside inside: expected a line with white inside"
  fi
done
inner_l=$(sx $((PANEL_L + 2))) inner_t=$(sy $((PANEL_T + 2)))
got_box=$(dark_box "$SHOT" $((PANEL_W - 4)) $((PANEL_H - 4)) "$inner_l" "$inner_t")
want_box="$PIC_W $PIC_H $PIC_L $PIC_T"
box_matches "$got_box" "$want_box" 2 && pass "the picture's lines span $got_box (w h x y)" ||
  fail "the picture's lines span $got_box (w h x y), expected $want_box"

# The logo at the bottom left: wherever the logo artwork is opaque the screen shows its pixels.
# The panel lies over the logo's top rows, so only the rows below the panel are compared.
logo_top=$((PANEL_T + PANEL_H > LOGO_T ? PANEL_T + PANEL_H : LOGO_T))
logo_rows=$((LOGO_T + LOGO_H - logo_top))
"$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 \
  "$(im_source "$SHOT" "$LOGO_W" "$logo_rows" "$(sx "$LOGO_L")" "$(sy "$logo_top")")" "$E2E_SCRATCH/logo-screen.png"
"$IM_CONVERT" "${logo}[0]" -background none -extent "${LOGO_W}x${LOGO_H}" \
  -crop "${LOGO_W}x${logo_rows}+0+$((logo_top - LOGO_T))" +repage "$E2E_SCRATCH/logo-art.png"
opaque=$("$IM_CONVERT" "$E2E_SCRATCH/logo-art.png" -alpha extract -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
"$IM_CONVERT" "$E2E_SCRATCH/logo-screen.png" "$E2E_SCRATCH/logo-art.png" -composite "$E2E_SCRATCH/logo-expected.png"
differing=$("$IM_COMPARE" -metric AE -fuzz 2% "$E2E_SCRATCH/logo-screen.png" "$E2E_SCRATCH/logo-expected.png" null: 2>&1 || true)
if [ "$opaque" -ge 50 ] && [ "$differing" = 0 ]; then
  pass "the logo's $opaque opaque pixels below the panel are on the screen at the bottom left"
else
  fail "the logo at the bottom left: $differing pixels differ from the artwork ($opaque opaque pixels compared)"
fi

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || true

[ "$(folder_digest "$app_dir/Data")" = "$digest_before" ] && pass "Data holds the same files with the same bytes" ||
  fail "Data changed: $(diff <(echo "$digest_before") <(folder_digest "$app_dir/Data") | xargs)"

e2e_end
