#!/usr/bin/env bash
# The main window on a 3840 x 2160 screen with Qt's scale factor SCALE (2, or a fractional 1.5): the
# layout stays in pixels of the scaled screen, while the picture is rendered in device pixels. The
# splash on screen matches a direct area-average scale of the picture to the view's device size
# within a small tolerance, and differs clearly from a copy rebuilt from the view's size in pixels
# (at 2, the 2 x 2 block copy a blurred rendering would be). At 2 the logo on screen is its
# double-size drawing, pixel for pixel.
#
# usage: hidpi.sh PATH-TO-frimble SCALE
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scale=$2
e2e_begin "hidpi-$scale"

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir/Data" "$E2E_SCRATCH/raw"
cp "$1" "$app_dir/frimble"
page="$E2E_SCRATCH/raw/page.png"
draw_hidpi_page "$page"
toggle_concealment "$page" "$app_dir/Data/Splashscreen.rzz"

e2e_display 3840x2160
export QT_SCALE_FACTOR=$scale
start_program program.log "$app_dir/frimble"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 60) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$wid" 30 || fatal "not maximized over the work area $WORKAREA: frame $FRAME, state: $WM_STATE"
pass "maximized: client area ${CW}x${CH} device pixels at ($WIN_X,$WIN_Y)"

# The layout in pixels of the scaled screen; the screen and the screenshot are in device pixels.
dev_w=$CW dev_h=$CH dev_x=$WIN_X dev_y=$WIN_Y
CW=$(awk -v d="$dev_w" -v s="$scale" 'BEGIN { printf "%d", d / s + 0.5 }')
CH=$(awk -v d="$dev_h" -v s="$scale" 'BEGIN { printf "%d", d / s + 0.5 }')
main_window_layout
dev() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }

wait_for_colour "$E2E_SCRATCH/window.rgb" $((dev_x + $(dev $((NEXT_L + 5))))) $((dev_y + $(dev $((NEXT_T + 20))))) \
  "$FACE_RGB" 30 || fail "the Next button never showed its face colour where the scaled layout puts it"
sleep 1  # the picture is read again after the last resize
grab "$E2E_SCRATCH/window.rgb"
save_png "$SHOT" "$E2E_ARTEFACTS/window.png"

# The picture's device rectangle: its frame runs along all four edges.
inside=("$(dev $((PANEL_W - 4)))" "$(dev $((PANEL_H - 4)))" $((dev_x + $(dev $((PANEL_L + 2))))) \
        $((dev_y + $(dev $((PANEL_T + 2))))))
read -r pic_w pic_h pic_x pic_y <<<"$(dark_box "$SHOT" "${inside[@]}")"
read -r fit_w fit_h <<<"$(fit_picture 2400 3400 "$PANEL_W" "$PANEL_H")"
want_w=$(dev "$fit_w") want_h=$(dev "$fit_h")
box_matches "$pic_w $pic_h 0 0" "$want_w $want_h 0 0" 2 &&
  pass "the picture covers ${pic_w}x${pic_h} device pixels: its fitted size ${fit_w}x${fit_h} times $scale" ||
  fail "the picture covers ${pic_w}x${pic_h} device pixels, expected ${want_w}x${want_h}"

check_device_rendering "$page" "$fit_w" "$fit_h" "$pic_w" "$pic_h" "$pic_x" "$pic_y"

if [ "$scale" = 2 ]; then
  # The logo's opaque pixels below the panel are those of its double-size drawing.
  logo="$REPO_DIR/assets/logo@2x.gif"
  logo_top=$((PANEL_T + PANEL_H > LOGO_T ? PANEL_T + PANEL_H : LOGO_T))
  rows=$(((LOGO_T + LOGO_H - logo_top) * 2))
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 \
    "$(im_source "$SHOT" $((LOGO_W * 2)) "$rows" $((dev_x + LOGO_L * 2)) $((dev_y + logo_top * 2)))" "$E2E_SCRATCH/logo-screen.png"
  "$IM_CONVERT" "${logo}[0]" -background none -extent "$((LOGO_W * 2))x$((LOGO_H * 2))" \
    -crop "$((LOGO_W * 2))x${rows}+0+$(((logo_top - LOGO_T) * 2))" +repage "$E2E_SCRATCH/logo-art.png"
  opaque=$("$IM_CONVERT" "$E2E_SCRATCH/logo-art.png" -alpha extract -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
  "$IM_CONVERT" "$E2E_SCRATCH/logo-screen.png" "$E2E_SCRATCH/logo-art.png" -composite "$E2E_SCRATCH/logo-expected.png"
  differing=$("$IM_COMPARE" -metric AE -fuzz 2% "$E2E_SCRATCH/logo-screen.png" "$E2E_SCRATCH/logo-expected.png" null: 2>&1 || true)
  if [ "$opaque" -ge 200 ] && [ "$differing" = 0 ]; then
    pass "the logo's $opaque opaque pixels are its double-size drawing, pixel for pixel"
  else
    fail "the logo: $differing pixels differ from its double-size drawing ($opaque opaque pixels compared)"
  fi
fi

# Exit, clicked in device pixels, ends the program.
WIN_X=$dev_x WIN_Y=$dev_y
click_to_exit "$(dev "$EXIT_L")" "$(dev "$EXIT_T")" "$(dev "$EXIT_W")" "$(dev "$EXIT_H")" Exit || true

e2e_end
