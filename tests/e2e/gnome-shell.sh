#!/usr/bin/env bash
# The program under GNOME Shell 43, Debian 12's default desktop: the shell headless with one virtual
# monitor of 1920 x 1080, and the program once as a native Wayland client (as a GNOME user starts
# it: Qt picks Wayland by itself) and once through the shell's Xwayland. In each the shared checks of
# desktop-session.sh: it stays up, maximized over the work area below the top bar, with the
# resize placement for its client size and the splash fitted in the white panel, named and matched
# to its menu entry, Next and Exit clicked, nothing on its standard error.
#
# The shell answers the test through a test extension of its own that puts it in unsafe mode:
# org.gnome.Shell.Eval tells the window's facts and clicks with a Clutter virtual pointer, and
# org.gnome.Shell.Screenshot takes the screenshots.
#
# With SCALE 2 the monitor is one of 3840 x 2160 at scale 2 and the program runs as a native Wayland
# client alone (without the settings daemon the shell gives X clients no scale): its layout is in
# logical pixels, and the picture is rendered in device pixels, measured as hidpi.sh measures it.
#
# usage: gnome-shell.sh PATH-TO-frimble [SCALE]
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=desktop-session.sh
source "$(dirname "$0")/desktop-session.sh"
desktop_enter_namespaces "$@"
desktop_private_folders "$1"
scale=${2:-1}
if [ "$scale" = 1 ]; then
  e2e_begin gnome-shell
  SCREEN_W=1920 SCREEN_H=1080
else
  e2e_begin "gnome-shell-scale-$scale"
  SCREEN_W=3840 SCREEN_H=2160
fi
SHELL_PID=""
stop_shell() {
  stop_pid "$SHELL_PID" gnome-shell
  SHELL_PID=""
}
trap 'status=$?; set +e; stop_shell; desktop_session_stop; (exit $status); e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir/Data"
copy_program "$1" "$app_dir"
desktop_session_start "$app_dir/frimble"
# shellcheck source=gnome-shell-session.sh
source "$(dirname "$0")/gnome-shell-session.sh"
# shellcheck source=desktop-print.sh
source "$(dirname "$0")/desktop-print.sh"

# The scaled run: the layout in logical pixels, the picture in device pixels.
check_scaled() {
  local what="gnome-scale-$scale" png deadline fit_w fit_h pic_w pic_h pic_x pic_y dev_x dev_y dev_w dev_h
  desktop_start_program native "program-$what" "$app_dir/frimble"
  desktop_wait_for_window "$what" || return 1
  desktop_wait_for_maximized "$what" || return 1
  dev() { echo $(($1 * scale)); }
  png="$E2E_ARTEFACTS/$what-splash.png"
  deadline=$((SECONDS + 90))
  while :; do
    program_still_up "$what" || return 1
    desktop_shot "$png" || fatal "the compositor took no screenshot"
    pic_w=0
    if client_area_from_shot "$png" "$scale"; then
      dev_x=$WIN_X dev_y=$WIN_Y dev_w=$CW dev_h=$CH
      CW=$((dev_w / scale)) CH=$((dev_h / scale))
      main_window_layout
      read -r fit_w fit_h <<<"$(fit_picture 2400 3400 "$PANEL_W" "$PANEL_H")"
      read -r pic_w pic_h pic_x pic_y <<<"$(dark_box "$png" "$(dev $((PANEL_W - 4)))" "$(dev $((PANEL_H - 4)))" \
        $((dev_x + $(dev $((PANEL_L + 2))))) $((dev_y + $(dev $((PANEL_T + 2))))))"
      box_matches "$pic_w $pic_h 0 0" "$(dev "$fit_w") $(dev "$fit_h") 0 0" 2 && break
    fi
    if ((SECONDS > deadline)); then
      fail "$what: no screenshot within 30 s shows the picture at its fitted size times $scale (panel ${PANEL_W:-?}x${PANEL_H:-?}, lines ${pic_w}x${pic_h:-?})"
      return 1
    fi
    sleep 0.5
  done
  pass "$what: the client area is ${CW}x${CH} logical pixels, ${dev_w}x${dev_h} device pixels at ($dev_x,$dev_y)"
  pass "$what: the picture covers ${pic_w}x${pic_h} device pixels: its fitted size ${fit_w}x${fit_h} times $scale"
  local frame
  read -r -a frame <<<"$WIN_FRAME"
  rect_inside "$dev_x $dev_y $dev_w $dev_h" "$WIN_FRAME" && ((frame[2] - dev_w <= $(dev 12) && frame[3] - dev_h <= $(dev 50))) &&
    pass "$what: the client area fills the frame $WIN_FRAME but for the program's own title bar" ||
    fail "$what: the client area $dev_w x $dev_h at ($dev_x,$dev_y) does not fill the frame $WIN_FRAME"

  SHOT="$E2E_SCRATCH/shot.rgb"
  "$IM_CONVERT" "$png" -alpha off -depth 8 "rgb:$SHOT"
  check_pixel "$what: Next's face" $((dev_x + $(dev $((NEXT_L + 5))))) $((dev_y + $(dev $((NEXT_T + 20))))) "$FACE_RGB" 2
  check_pixel "$what: Exit's face" $((dev_x + $(dev $((EXIT_L + 5))))) $((dev_y + $(dev $((EXIT_T + 20))))) "$FACE_RGB" 2
  check_device_rendering "$page" "$fit_w" "$fit_h" "$pic_w" "$pic_h" "$pic_x" "$pic_y"
  desktop_click_exit "$what" $((dev_x + $(dev $((EXIT_L + EXIT_W / 2))))) $((dev_y + $(dev $((EXIT_T + EXIT_H / 2)))))
}

if [ "$scale" = 1 ]; then
  make_fixture_data "$app_dir/Data"
  gnome_shell_start "$SCREEN_W" "$SCREEN_H"
  desktop_check_program native "$app_dir/frimble" gnome-native || true
  desktop_check_error_box native "$app_dir/frimble" gnome-native-box || true
  desktop_check_print native "$app_dir/frimble" gnome-native-print documents || true
  # The shell starts its Xwayland when an X client comes and may let it go when none is left; an X
  # client of the test's own holds it for the program's run, once the X display answers.
  DISPLAY=$DESKTOP_X11 XAUTHORITY=$DESKTOP_XAUTHORITY xprop -root -spy _NET_ACTIVE_WINDOW >/dev/null 2>&1 &
  x_holder=$!
  deadline=$((SECONDS + 30))
  until DISPLAY=$DESKTOP_X11 XAUTHORITY=$DESKTOP_XAUTHORITY timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; do
    ((SECONDS <= deadline)) || break
    sleep 0.3
  done
  desktop_check_program xwayland "$app_dir/frimble" gnome-xwayland || true
  desktop_check_error_box xwayland "$app_dir/frimble" gnome-xwayland-box || true
  desktop_check_print xwayland "$app_dir/frimble" gnome-xwayland-print home || true
  stop_pid "$x_holder" xprop
else
  page="$E2E_SCRATCH/page.png"
  draw_hidpi_page "$page"
  toggle_concealment "$page" "$app_dir/Data/Splashscreen.rzz"
  gnome_shell_start "$SCREEN_W" "$SCREEN_H"
  gnome_shell_set_scale "$scale"
  check_scaled || true
fi
stop_shell
e2e_end
