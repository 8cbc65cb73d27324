#!/usr/bin/env bash
# The program under GNOME Shell 43, Debian 12's default desktop: the shell headless with one virtual
# monitor of 1920 x 1080, and the program once as a native Wayland client (a GNOME user who chose
# Wayland with QT_QPA_PLATFORM) and once through the shell's Xwayland. In each the shared checks of
# desktop-session.sh: it stays up, maximized over the work area below the top bar, with the
# resize placement for its client size and the splash fitted in the white panel, named and matched
# to its menu entry, Next and Exit clicked, nothing on its standard error. Then as a GNOME user
# starts it, choosing nothing: it runs through Xwayland, framed by the shell, whose title bar
# restores the window on a double click and maximizes it on a second.
#
# The shell answers the test through a test extension of its own that puts it in unsafe mode:
# org.gnome.Shell.Eval tells the window's facts and clicks with a Clutter virtual pointer, and
# org.gnome.Shell.Screenshot takes the screenshots.
#
# With SCALE 2 the monitor is one of 3840 x 2160 at scale 2. First without GNOME's settings daemon
# for X clients, as a native Wayland client: its layout is in logical pixels, and the picture is
# rendered in device pixels, measured as hidpi.sh measures it. Then with the daemon, which gives X
# clients the scale, as a GNOME user starts it: through Xwayland, the shell's title bar as at 1.
# With a fractional SCALE (1.5) GNOME's fractional scales are on: mutter would enlarge an X client
# drawn at scale 1, so the program runs as a native Wayland client, maximized, and Exit ends it.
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
SHELL_PID="" XSETTINGS_PID=""
stop_shell() {
  stop_pid "$XSETTINGS_PID" gsd-xsettings
  stop_pid "$SHELL_PID" gnome-shell
  SHELL_PID="" XSETTINGS_PID=""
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

# The shell's title bar of the window, as a GNOME user starts the program (choosing no platform):
# through Xwayland, framed by the shell; a double click on the title bar restores the window, a
# second maximizes it again, as the compositor tells. The layout's pixels are Q screen pixels each
# (X clients are given the monitor's integer scale). Exit then ends it.
check_title_bar() {
  local what=$1 q=$2 frame=() client=() want title_x title_y
  XDG_CURRENT_DESKTOP=GNOME desktop_start_program native "program-$what" "$app_dir/frimble"
  desktop_wait_for_window "$what" || return 1
  desktop_wait_for_maximized "$what" || return 1
  if [ -z "$WIN_CLIENT" ]; then
    fail "$what: the program runs as a native Wayland client in GNOME's session, not through Xwayland"
    return 1
  fi
  read -r -a frame <<<"$WIN_FRAME"
  read -r -a client <<<"$WIN_CLIENT"
  if rect_inside "$WIN_CLIENT" "$WIN_FRAME" && ((client[1] > frame[1] && frame[3] > client[3])); then
    pass "$what: through Xwayland, framed by the shell: the client $WIN_CLIENT in the frame $WIN_FRAME, a title bar of $((client[1] - frame[1])) pixels"
  else
    fail "$what: the shell draws no title bar above the client $WIN_CLIENT in the frame $WIN_FRAME"
    return 1
  fi
  shows_its_layout "$what" "$q" maximized || return 1
  for want in no yes; do
    read -r -a frame <<<"$WIN_FRAME"
    read -r -a client <<<"$WIN_CLIENT"
    # The middle of the title bar, between the frame's top and the client's.
    title_x=$((frame[0] + frame[2] / 2)) title_y=$(((frame[1] + client[1]) / 2))
    desktop_double_click "$title_x" "$title_y"
    wait_until 10 eval 'desktop_window_facts "$APP_PID" && [ "$WIN_MAXIMIZED" = '"$want"' ]' || true
    desktop_window_facts "$APP_PID" || true
    [ "$WIN_MAXIMIZED" = "$want" ] &&
      pass "$what: a double click on the title bar at ($title_x,$title_y) leaves it maximized: $want (frame $WIN_FRAME)" ||
      fail "$what: after a double click on the title bar at ($title_x,$title_y) it is maximized: $WIN_MAXIMIZED, expected $want (frame $WIN_FRAME)"
    # The next double click goes where the user sees the title bar: the window painted at its new size.
    [ "$want" = yes ] || shows_its_layout "$what" "$q" restored || return 1
  done
  desktop_wait_for_maximized "$what" || return 1
  shows_its_layout "$what" "$q" maximized-again || return 1
  check_pixel "$what: Exit's face, maximized again" $((WIN_X + (EXIT_L + 5) * q)) $((WIN_Y + (EXIT_T + 20) * q)) "$FACE_RGB" 2
  desktop_click_exit "$what" $((WIN_X + (EXIT_L + EXIT_W / 2) * q)) $((WIN_Y + (EXIT_T + EXIT_H / 2) * q))
}

# Waits up to 20 s for a screenshot (kept as WHAT-STATE.png) showing the window painted at its
# client area WIN_CLIENT (of an X client, Q screen pixels to a layout pixel): Next's face where the
# layout for that size puts it. Sets WIN_X WIN_Y CW CH and the layout.
shows_its_layout() {
  local what=$1 q=$2 state=$3 client=() png deadline=$((SECONDS + 20))
  read -r -a client <<<"$WIN_CLIENT"
  WIN_X=${client[0]} WIN_Y=${client[1]} CW=$((client[2] / q)) CH=$((client[3] / q))
  main_window_layout
  png="$E2E_ARTEFACTS/$what-$state.png"
  SHOT="$E2E_SCRATCH/shot.rgb"
  until desktop_shot "$png" && "$IM_CONVERT" "$png" -alpha off -depth 8 "rgb:$SHOT" &&
    colour_near "$(pixel_at $((WIN_X + (NEXT_L + 5) * q)) $((WIN_Y + (NEXT_T + 20) * q)))" "$FACE_RGB" 2; do
    program_still_up "$what" || return 1
    if ((SECONDS > deadline)); then
      fail "$what: no screenshot within 20 s shows the window $state with Next's face at its place (client $WIN_CLIENT)"
      return 1
    fi
    sleep 0.5
  done
  pass "$what: the window shows $state, Next's face at its place in the client $WIN_CLIENT"
}

# At a fractional scale, as a GNOME user starts the program: a native Wayland client (mutter would
# enlarge an X client, blurred), maximized over the work area, its buttons' faces at the layout's
# size times the scale; Exit, found by its face, ends it.
check_fractional_session() {
  local what="gnome-session-scale-$scale" png box deadline=$((SECONDS + 30))
  XDG_CURRENT_DESKTOP=GNOME desktop_start_program native "program-$what" "$app_dir/frimble"
  desktop_wait_for_window "$what" || return 1
  desktop_wait_for_maximized "$what" || return 1
  [ -z "$WIN_CLIENT" ] && pass "$what: the program runs as a native Wayland client" ||
    fail "$what: the program runs through Xwayland (client $WIN_CLIENT), which mutter enlarges at scale $scale"
  png="$E2E_ARTEFACTS/$what.png"
  # The four buttons' faces: from Back's left to Exit's right, from Back's top to Exit's bottom.
  local want_h
  until desktop_shot "$png" && box=$("$IM_CONVERT" "$png" -alpha off -fuzz 6% -fill black +opaque "rgb(${FACE_RGB// /,})" \
    -fill white -opaque "rgb(${FACE_RGB// /,})" -format '%@' info: 2>/dev/null) && [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
    ((BASH_REMATCH[2] > 100)); do
    program_still_up "$what" || return 1
    ((SECONDS <= deadline)) || { fail "$what: no screenshot shows the buttons"; return 1; }
    sleep 0.5
  done
  local bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
  # From Back's top to Exit's bottom the layout puts 140 pixels; the faces leave out the buttons'
  # bevels, 3 of a button's 40 (1 at the top, 2 at the bottom).
  want_h=$(awk -v s="$scale" 'BEGIN { printf "%d", 137 * s + 0.5 }')
  ((bh >= want_h - 2 && bh <= want_h + 2)) &&
    pass "$what: the buttons' faces span ${bh} device pixels from Back's top to Exit's bottom: the layout's 137 times $scale" ||
    fail "$what: the buttons' faces span ${bh} device pixels from Back's top to Exit's bottom, expected $want_h (137 times $scale)"
  # The stage's pixels are logical: Exit's middle, 65 x 20 layout pixels in from the faces' corner.
  desktop_click_exit "$what" "$(awk -v x=$((bx + bw)) -v s="$scale" 'BEGIN { printf "%d", x / s - 65 }')" \
    "$(awk -v y=$((by + bh)) -v s="$scale" 'BEGIN { printf "%d", y / s - 20 }')"
}

if [ "$scale" = 1 ]; then
  make_fixture_data "$app_dir/Data"
  gnome_shell_start "$SCREEN_W" "$SCREEN_H"
  # A GNOME user who chose Wayland gets a working native window.
  XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=wayland desktop_check_program native "$app_dir/frimble" gnome-native || true
  XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=wayland desktop_check_error_box native "$app_dir/frimble" gnome-native-box || true
  XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=wayland desktop_check_print native "$app_dir/frimble" gnome-native-print documents || true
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
  check_title_bar gnome-session 1 || true
  stop_pid "$x_holder" xprop
elif [[ $scale == *.* ]]; then
  make_fixture_data "$app_dir/Data"
  gnome_shell_start "$SCREEN_W" "$SCREEN_H" fractional
  gnome_xsettings_start
  gnome_shell_set_scale "$scale"
  check_fractional_session || true
else
  page="$E2E_SCRATCH/page.png"
  draw_hidpi_page "$page"
  toggle_concealment "$page" "$app_dir/Data/Splashscreen.rzz"
  gnome_shell_start "$SCREEN_W" "$SCREEN_H"
  gnome_shell_set_scale "$scale"
  check_scaled || true
  # With the daemon X clients are given the monitor's scale, and the program runs through Xwayland.
  gnome_xsettings_start
  deadline=$((SECONDS + 20))
  until [ "$(gnome_xft_dpi)" = $((96 * scale)) ] || ((SECONDS > deadline)); do sleep 0.3; done
  [ "$(gnome_xft_dpi)" = $((96 * scale)) ] && pass "gsd-xsettings gives X clients Xft.dpi $((96 * scale))" ||
    fail "gsd-xsettings gives X clients Xft.dpi $(gnome_xft_dpi), expected $((96 * scale))"
  check_title_bar "gnome-session-scale-$scale" "$scale" || true
fi
stop_shell
e2e_end
