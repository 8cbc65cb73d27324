#!/usr/bin/env bash
# The program as a native Wayland client, with no X display at all.
#
# Under weston's headless backend (on a socket of its own, rendering with pixman so that weston's
# screenshooter can read the output): the program asks to be maximized, is configured at the
# output's size and draws buffers of that size, names itself by the menu entry's name
# (app_id "frimble-colouring-pictures"), and the screenshot shows the resize placement for the
# window's size with the splash fitted in the white panel. The sizes are read from the client's
# side, from its protocol log (WAYLAND_DEBUG); the headless backend has no input devices.
#
# With only an X display (no WAYLAND_DISPLAY) the program runs on X, and its WM_CLASS carries the
# menu entry's name as its class.
#
# For clicks, weston runs nested in a private Xvfb (its X11 backend takes the pointer from X):
# Next shows another picture and Exit ends the program with status 0.
#
# usage: wayland.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin wayland

readonly OUT_W=1280 OUT_H=800
WESTON_PID=""
stop_weston() {
  stop_pid "$WESTON_PID" weston
  WESTON_PID=""
}
trap 'status=$?; set +e; stop_weston; (exit $status); e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
make_fixture_data "$app_dir/Data"
read -r splash_w splash_h <<<"$(concealed_picture_size "$app_dir/Data/Splashscreen.rzz")"

export XDG_RUNTIME_DIR="$E2E_SCRATCH/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No panel: a maximized window gets the whole output. No screen saver either.
cat >"$E2E_SCRATCH/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff204060
INI

# Starts weston with BACKEND options on a socket of its own and waits until it listens.
start_weston() {
  local name=$1
  shift
  WAYLAND_SOCKET_NAME="frimble-e2e-$name-$$"
  weston --config="$E2E_SCRATCH/weston.ini" --socket="$WAYLAND_SOCKET_NAME" --debug "$@" \
    --log="$E2E_ARTEFACTS/weston-$name.log" >/dev/null 2>&1 &
  WESTON_PID=$!
  local deadline=$((SECONDS + 30))
  until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] && WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-info >/dev/null 2>&1; do
    kill -0 "$WESTON_PID" 2>/dev/null || fatal "weston ($name) ended at start: $(tail -5 "$E2E_ARTEFACTS/weston-$name.log")"
    ((SECONDS <= deadline)) || fatal "weston ($name) did not come up"
    sleep 0.1
  done
}

# Starts the program on the running weston with no X display; its protocol log goes to LOG.
start_wayland_program() {
  local log=$1
  (
    unset DISPLAY
    export WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
    exec "$app_dir/frimble"
  ) >"$E2E_ARTEFACTS/$log" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# Waits up to 30 s until the program WHO names ("the program") has drawn a buffer of the output's
# size, by its protocol log LOG; ends the test where it ends first or never does.
wait_for_output_buffer() {
  local log=$1 who=$2 deadline=$((SECONDS + 30))
  until grep -q "wl_shm_pool@[0-9]*\.create_buffer(new id wl_buffer@[0-9]*, [0-9]*, $OUT_W, $OUT_H," "$log"; do
    kill -0 "$APP_PID" 2>/dev/null ||
      fatal "$who ended (status $(wait "$APP_PID"; echo $?)) before drawing: $(grep -v '^\[' "$log" | tail -3)"
    ((SECONDS <= deadline)) || fatal "$who drew no buffer of the output's size ${OUT_W}x${OUT_H} within 30 s"
    sleep 0.2
  done
}

# Takes a screenshot of the whole output with weston's screenshooter into PNG.
weston_shot() {
  local dir="$E2E_SCRATCH/shots" file
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME timeout 20 weston-screenshooter) || return 1
  file=$(find "$dir" -name 'wayland-screenshot-*.png' | head -n1)
  [ -n "$file" ] || return 1
  mv "$file" "$1"
}

# --- headless: start, size, name and the splash -----------------------------------------------------
start_weston headless --backend=headless-backend.so --use-pixman --width=$OUT_W --height=$OUT_H
start_wayland_program program-headless.log
log="$E2E_ARTEFACTS/program-headless.log"
wait_for_output_buffer "$log" "the program"
pass "the program draws buffers of the output's size ${OUT_W}x${OUT_H}"
grep -q 'xdg_toplevel@[0-9]*\.set_maximized()' "$log" && pass "it asked to be maximized" ||
  fail "it never asked to be maximized"
grep -q "xdg_toplevel@[0-9]*\.configure($OUT_W, $OUT_H, array" "$log" &&
  pass "weston configured its window at the output's size" ||
  fail "weston never configured its window at ${OUT_W}x${OUT_H}: $(grep -o 'xdg_toplevel@[0-9]*\.configure([^)]*)' "$log" | sort -u | xargs)"
app_id=$(grep -o 'xdg_toplevel@[0-9]*\.set_app_id("[^"]*")' "$log" | tail -n1 | sed 's/.*("\(.*\)")/\1/')
[ "$app_id" = frimble-colouring-pictures ] && pass "its app_id is \"$app_id\", the menu entry's name" ||
  fail "its app_id is \"$app_id\", expected \"frimble-colouring-pictures\""
title=$(grep -o 'xdg_toplevel@[0-9]*\.set_title("[^"]*")' "$log" | tail -n1 | sed 's/.*("\(.*\)")/\1/')
[ "$title" = "$CAPTION" ] && pass "its title is \"$title\"" || fail "its title is \"$title\""

# The splash as weston shows it, once the last resize has been painted.
check_splash() {
  local png=$1 what=$2
  SCREEN_W=$OUT_W SCREEN_H=$OUT_H
  if ! client_area_from_shot "$png"; then
    fail "$what: no window with the program's buttons and panel in the screenshot"
    return 1
  fi
  main_window_layout
  # The window is the output's size; Qt draws its own title bar and thin frame inside it (weston
  # leaves decorations to the client), so the client area is that much smaller.
  ((WIN_X >= 0 && WIN_Y >= 0 && WIN_X + CW <= OUT_W && WIN_Y + CH <= OUT_H &&
    OUT_W - CW <= 10 && OUT_H - CH <= 40)) &&
    pass "$what: the client area ${CW}x${CH} at ($WIN_X,$WIN_Y) fills the output ${OUT_W}x${OUT_H} but for Qt's own frame" ||
    fail "$what: the client area ${CW}x${CH} at ($WIN_X,$WIN_Y) does not fill the output ${OUT_W}x${OUT_H}"
}
sleep 1
weston_shot "$E2E_ARTEFACTS/headless.png" || fatal "weston's screenshooter took no screenshot"
check_splash "$E2E_ARTEFACTS/headless.png" headless
fitted_picture_rect "$splash_w" "$splash_h"
got=$(dark_box "$E2E_ARTEFACTS/headless.png" $((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2)))
box_matches "$got" "$PIC_W $PIC_H $PIC_L $PIC_T" 2 && pass "headless: the splash shows fitted at $got" ||
  fail "headless: the splash's lines span $got, expected $PIC_W $PIC_H $PIC_L $PIC_T"
stop_pid "$APP_PID" program
forget_pid "$APP_PID"
stop_weston

# --- nested in Xvfb: Next and Exit clicked -------------------------------------------------------------
e2e_display $((OUT_W + 100))x$((OUT_H + 100))
start_weston nested --backend=x11-backend.so --use-pixman --width=$OUT_W --height=$OUT_H
start_wayland_program program-nested.log
# weston's output window, found in the window tree by its name.
xwid=""
deadline=$((SECONDS + 30))
while [ -z "$xwid" ] && ((SECONDS <= deadline)); do
  xwid=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Weston Compositor.*/\1/p' | head -n1)
  sleep 0.2
done
[ -n "$xwid" ] || fatal "weston's window did not show on the X display"
client_geometry "$xwid"
out_x=$WIN_X out_y=$WIN_Y
wait_for_output_buffer "$E2E_ARTEFACTS/program-nested.log" "the nested program"
sleep 1
weston_shot "$E2E_ARTEFACTS/nested-splash.png" || fatal "no screenshot of the nested weston"
check_splash "$E2E_ARTEFACTS/nested-splash.png" nested
panel_region=($((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2)))
before=$(dark_box "$E2E_ARTEFACTS/nested-splash.png" "${panel_region[@]}")

# Clicks are made on the X display, inside weston's window, at the output's coordinates.
click_output() { xdotool mousemove $((out_x + $1)) $((out_y + $2)) click 1; }
click_output $((WIN_X + NEXT_L + NEXT_W / 2)) $((WIN_Y + NEXT_T + NEXT_H / 2))
# The collection's order after the splash is the folder's: either page may come next.
wants=()
for page in "Page Two" "Page Three"; do
  read -r next_w next_h <<<"$(concealed_picture_size "$app_dir/Data/$page.rzz")"
  fitted_picture_rect "$next_w" "$next_h"
  wants+=("$PIC_W $PIC_H $PIC_L $PIC_T")
done
shown_next() { box_matches "$got" "${wants[0]}" 2 || box_matches "$got" "${wants[1]}" 2; }
deadline=$((SECONDS + 20))
while :; do
  weston_shot "$E2E_ARTEFACTS/nested-next.png" || fatal "no screenshot after Next"
  got=$(dark_box "$E2E_ARTEFACTS/nested-next.png" "${panel_region[@]}")
  shown_next && break
  ((SECONDS <= deadline)) || break
  sleep 0.5
done
shown_next && pass "Next shows another picture, fitted at $got (the splash was at $before)" ||
  fail "after Next the panel's lines span $got, expected ${wants[0]} or ${wants[1]} (the splash was at $before)"

click_output $((WIN_X + EXIT_L + EXIT_W / 2)) $((WIN_Y + EXIT_T + EXIT_H / 2))
if wait_for_exit "$APP_PID" 20; then
  [ "$APP_STATUS" -eq 0 ] && pass "Exit ended the program with status 0" || fail "Exit: the program ended with status $APP_STATUS"
else
  fail "the program still runs 20 s after the click on Exit"
fi

# --- nested: the error box of a file cut short ---------------------------------------------------------
# Next onto the cut file opens the box; the program gives its toplevel the main window's as parent
# (xdg_toplevel.set_parent), and after a click on the main window weston still shows the box above it.
head -c 5 "$app_dir/Data/Page Three.rzz" >"$E2E_SCRATCH/cut"
mv "$E2E_SCRATCH/cut" "$app_dir/Data/Page Three.rzz"
log="$E2E_ARTEFACTS/program-box.log"
start_wayland_program program-box.log
wait_for_output_buffer "$log" "the program"
sleep 1
box_parent() { grep -oE 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' "$log" | tail -n1; }
for _ in 1 2; do
  weston_shot "$E2E_ARTEFACTS/box-before.png" || fatal "no screenshot before the box"
  click_output $((WIN_X + NEXT_L + NEXT_W / 2)) $((WIN_Y + NEXT_T + NEXT_H / 2))
  wait_until 15 box_parent && break
done
parent=$(box_parent || true)
[ -n "$parent" ] && pass "Next onto the cut file opened a box whose toplevel has a parent: $parent" ||
  fail "no box with a parent came after two clicks on Next onto the cut file"
main_toplevel=$(grep -oE 'xdg_toplevel@[0-9]+\.set_app_id' "$log" | head -n1 | cut -d. -f1)
[ -n "$parent" ] && [ "${parent##*(}" = "$main_toplevel)" ] && pass "the box's parent is the main window's toplevel $main_toplevel" ||
  fail "the box's parent is not the main window's toplevel $main_toplevel"
box_toplevel=${parent%%.*}
box_title=$(grep -oE "${box_toplevel:-none}\.set_title\(\"[^\"]*\"\)" "$log" | tail -n1 | sed 's/.*("\(.*\)")/\1/')
[ -n "$box_toplevel" ] && [ "$box_title" = "$ERROR_BOX_TITLE" ] && pass "the box is titled \"$box_title\"" ||
  fail "the box is titled \"$box_title\", expected \"$ERROR_BOX_TITLE\""
sleep 1
weston_shot "$E2E_ARTEFACTS/box.png" || fatal "no screenshot of the box"
click_output $((WIN_X + PANEL_L + 30)) $((WIN_Y + PANEL_T + 30))
sleep 1
weston_shot "$E2E_ARTEFACTS/box-after-click.png" || fatal "no screenshot after the click"
# The box covers thousands of pixels; the pointer that moved, a few hundred.
shown=$("$IM_COMPARE" -metric AE "$E2E_ARTEFACTS/box-before.png" "$E2E_ARTEFACTS/box.png" null: 2>&1 || true)
changed=$("$IM_COMPARE" -metric AE "$E2E_ARTEFACTS/box.png" "$E2E_ARTEFACTS/box-after-click.png" null: 2>&1 || true)
echo "the box changed $shown pixels; the click on the main window then $changed"
((shown > 20000 && changed < shown / 4)) && pass "after a click on the main window weston still shows the box above it" ||
  fail "after a click on the main window the box is not above it ($shown pixels came with it, $changed changed)"
xdotool key Return
[ -n "$box_toplevel" ] && wait_until 20 grep -qE "$box_toplevel\.destroy\(\)" "$log" && pass "Return pressed OK and closed the box" ||
  fail "Return did not close the box"
stop_pid "$APP_PID" program
forget_pid "$APP_PID"
stop_weston

# --- only an X display: the X11 path, named by the menu entry -------------------------------------------
(
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  exec "$app_dir/frimble"
) >"$E2E_ARTEFACTS/program-x11.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
if wid=$(wait_for_window "$APP_PID" "$CAPTION" 30); then
  wm_class=$(xprop -id "$wid" WM_CLASS)
  [[ $wm_class == *'"frimble-colouring-pictures"' ]] && pass "on X: $wm_class" ||
    fail "on X the window's class is not the menu entry's name: $wm_class"
else
  fail "with only DISPLAY set the program showed no window"
fi
stop_pid "$APP_PID" program
forget_pid "$APP_PID"

e2e_end
