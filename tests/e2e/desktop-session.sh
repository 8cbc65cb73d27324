# shellcheck shell=bash disable=SC2034  # sets globals that the test scripts read
# The session of a desktop people log into, for the tests that run the program under that desktop's
# own compositor: new mount, network and process namespaces (the compositor's Xwayland takes display
# numbers in a /tmp of its own, and nothing started inside outlives the test), a private home and
# runtime folder, private session and system buses, and the program's menu entry where the shell
# looks for menu entries. Then the checks every desktop shares, made on the compositor's screenshots
# and on the window's facts as the compositor knows them.
#
# Sourced by the desktop tests after lib.sh. The compositor's script defines:
#   desktop_window_facts PID   sets WIN_FRAME, WIN_WORKAREA, WIN_CLIENT ("x y w h"; WIN_CLIENT is
#                              empty where the client draws its own frame), WIN_MAXIMIZED (yes/no),
#                              WIN_TITLE, WIN_CLASS, WIN_APP; returns 1 while PID shows no window
#   desktop_shot PNG           saves the screen as PNG
#   desktop_click X Y          clicks the first button at screen pixel X Y
# and sets DESKTOP_WAYLAND and DESKTOP_X11 (the displays' names) and SCREEN_W SCREEN_H (the size of
# its screenshots).

# Runs the calling script (whose first argument is the program) again in new namespaces, unless it
# already runs in them.
desktop_enter_namespaces() {
  [ "${FRIMBLE_DESKTOP_NAMESPACES:-}" = 1 ] && return 0
  local user=()
  [ "$(id -u)" -eq 0 ] || user=(--user --map-root-user)
  FRIMBLE_DESKTOP_NAMESPACES=1 exec unshare "${user[@]}" --mount --net --pid --fork --kill-child \
    --mount-proc bash "$0" "$@"
}

DESKTOP_BUS_PIDS=()
DESKTOP_A11Y_PIDS=()  # the accessibility bus's launcher and registry

# Covers /tmp and /run/systemd with empty folders of this namespace: Xwayland finds its display
# numbers free, and the compositor finds no logind to ask for a session. A checkout, build folder or
# program PROGRAM that lies under /tmp is bound back in at its own path, from the /tmp that was
# there, still reachable through a descriptor opened before the cover.
desktop_private_folders() {
  local program=$1 outer path bound=() done_path
  local wanted=("$(realpath "$REPO_DIR")" "$(realpath "$PWD")" "$(dirname "$(realpath "$program")")")
  exec {outer}</tmp
  mount -t tmpfs -o mode=1777 frimble-tmp /tmp
  if [ -d /run/systemd ]; then mount -t tmpfs frimble-run-systemd /run/systemd; fi
  while IFS= read -r path; do
    [[ $path == /tmp/* ]] || continue
    for done_path in "${bound[@]}"; do [[ $path/ == "$done_path"/* ]] && continue 2; done
    mkdir -p "$path"
    # as given: mount would otherwise resolve the descriptor's link to the /tmp that covers it
    mount --no-canonicalize --bind "/proc/self/fd/$outer/${path#/tmp/}" "$path"
    bound+=("$path")
  done < <(printf '%s\n' "${wanted[@]}" | awk '{ print length, $0 }' | sort -n | cut -d' ' -f2-)
  exec {outer}<&-
  # mutter refuses a socket folder made under a umask that takes its write bits.
  mkdir -m 1777 /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
  export TMPDIR=/tmp
}

# A home, runtime folder and buses of the test's own; the program's menu entry, naming the program
# copy at APP, in a data folder that the shell searches first.
desktop_session_start() {
  local app=$1 name
  export HOME="$E2E_SCRATCH/home" XDG_RUNTIME_DIR="$E2E_SCRATCH/runtime"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_ID \
    SESSION_MANAGER QT_QPA_PLATFORM

  mkdir -p "$E2E_SCRATCH/menu/applications"
  sed "s|@FRIMBLE_EXEC@|$app|" "$REPO_DIR/packaging/frimble-colouring-pictures.desktop.in" \
    >"$E2E_SCRATCH/menu/applications/frimble-colouring-pictures.desktop"
  export XDG_DATA_DIRS="$E2E_SCRATCH/menu:/usr/local/share:/usr/share"

  # Both buses are plain session buses: nothing on the system bus is wanted but an answer.
  for name in session system; do
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$E2E_SCRATCH/$name-bus" \
      >"$E2E_ARTEFACTS/dbus-$name.log" 2>&1 &
    DESKTOP_BUS_PIDS+=($!)
  done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_SCRATCH/session-bus"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$E2E_SCRATCH/system-bus"
  local deadline=$((SECONDS + 20))
  until [ -S "$E2E_SCRATCH/session-bus" ] && [ -S "$E2E_SCRATCH/system-bus" ]; do
    ((SECONDS <= deadline)) || fatal "the private buses did not come up"
    sleep 0.05
  done

  # The accessibility bus and its registry, switched on, as the desktops' own sessions start them:
  # the program then runs with Qt's AT-SPI bridge and its accessible controls in use.
  /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$E2E_ARTEFACTS/bus-launcher.log" 2>&1 &
  DESKTOP_A11Y_PIDS+=($!)
  wait_until 20 bus_has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus || fatal "at-spi-bus-launcher did not come up"
  local a11y_address
  a11y_address=$(dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply=literal --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress | xargs)
  /usr/libexec/at-spi2-registryd >"$E2E_ARTEFACTS/registryd.log" 2>&1 &
  DESKTOP_A11Y_PIDS+=($!)
  wait_until 20 bus_has_owner "$a11y_address" org.a11y.atspi.Registry || fatal "at-spi2-registryd did not come up"
}

# The names of the push buttons the program shows over AT-SPI, sorted and joined by "|"; waits up to
# 20 s for the four of them.
desktop_push_buttons() {
  /usr/bin/python3 - <<'PY'
import sys, time
import pyatspi

def buttons():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "frimble-colouring-pictures":
            found = pyatspi.findAllDescendants(app, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON)
            return sorted(button.name for button in found)
    return []

deadline = time.monotonic() + 20
names = []
while time.monotonic() < deadline:
    try:
        names = buttons()
    except Exception:  # an object that went away while it was read: ask again
        names = []
    if len(names) == 4:
        break
    time.sleep(0.2)
print("|".join(names))
PY
}

# Stops the buses (the services they started end with the namespace).
desktop_session_stop() {
  local pid
  for pid in "${DESKTOP_A11Y_PIDS[@]}"; do stop_pid "$pid" accessibility; done
  DESKTOP_A11Y_PIDS=()
  for pid in "${DESKTOP_BUS_PIDS[@]}"; do stop_pid "$pid" dbus-daemon; done
  DESKTOP_BUS_PIDS=()
}

# Starts the program as a user of the desktop would: MODE native (both displays set, in a Wayland
# session; Qt picks Wayland by itself) or xwayland (only the X display). Its standard error goes to
# LOG.err apart, where nothing is expected. Sets APP_PID and DESKTOP_MODE.
desktop_start_program() {
  local mode=$1 log=$2 app=$3
  DESKTOP_MODE=$mode
  (
    cd "$(dirname "$app")" || exit 1
    if [ "$mode" = native ]; then
      export WAYLAND_DISPLAY=$DESKTOP_WAYLAND DISPLAY=$DESKTOP_X11 XDG_SESSION_TYPE=wayland
      # The client's side of the protocol, on its standard error: what size its first frame went out at.
      export WAYLAND_DEBUG=client
    else
      export DISPLAY=$DESKTOP_X11
    fi
    [ -z "${DESKTOP_XAUTHORITY:-}" ] || export XAUTHORITY=$DESKTOP_XAUTHORITY
    exec "$app"
  ) >"$E2E_ARTEFACTS/$log.out" 2>"$E2E_ARTEFACTS/$log.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# Whether the program still runs; when it has ended, fails the run WHAT with its status and the end
# of its standard error, and returns 1.
program_still_up() {
  local what=$1 status=0
  kill -0 "$APP_PID" 2>/dev/null && return 0
  wait "$APP_PID" || status=$?
  forget_pid "$APP_PID"
  fail "$what: the program ended with status $status: $(tail -n3 "$E2E_ARTEFACTS/program-$what.err" | xargs)"
  return 1
}

# Whether "x y w h" box INNER lies inside box OUTER, both in that order.
rect_inside() {
  local -a i o
  read -r -a i <<<"$1"
  read -r -a o <<<"$2"
  ((i[2] > 0 && i[3] > 0 && i[0] >= o[0] && i[1] >= o[1] && i[0] + i[2] <= o[0] + o[2] &&
    i[1] + i[3] <= o[1] + o[3]))
}

# The picture shown in the panel of the last found client area, as the box "w h x y" of its lines.
panel_picture_box() {
  dark_box "$1" $((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2))
}

# Waits up to SECS for a screenshot showing the program's client area with the resize placement for
# its size and the picture of natural size PW x PH fitted in the panel. Leaves the last one in PNG
# and the client area in WIN_X WIN_Y CW CH; returns 1 when it never came.
wait_for_layout() {
  local png=$1 pw=$2 ph=$3 secs=$4 deadline
  deadline=$((SECONDS + secs))
  while :; do
    desktop_shot "$png" || fatal "the compositor took no screenshot"
    if client_area_from_shot "$png"; then
      main_window_layout
      fitted_picture_rect "$pw" "$ph"
      box_matches "$(panel_picture_box "$png")" "$PIC_W $PIC_H $PIC_L $PIC_T" 2 && return 0
    fi
    ((SECONDS <= deadline)) || return 1
    sleep 0.5
  done
}

maximized_over_work_area() { [ "$WIN_MAXIMIZED" = yes ] && [ "$WIN_FRAME" = "$WIN_WORKAREA" ]; }

# Waits for the program APP_PID of the run WHAT to show its window; fails the run when it ends or
# shows none.
desktop_wait_for_window() {
  local what=$1 deadline=$((SECONDS + 60))
  until desktop_window_facts "$APP_PID"; do
    program_still_up "$what" || return 1
    if ((SECONDS > deadline)); then
      fail "$what: the program showed no window within 60 s"
      return 1
    fi
    sleep 0.2
  done
  pass "$what: the program shows its window"
}

# Waits for the window to be maximized over the work area (it may get its final size a moment after
# it shows); returns 1 only when the program ended.
desktop_wait_for_maximized() {
  local what=$1 deadline=$((SECONDS + 30))
  while ! maximized_over_work_area && ((SECONDS <= deadline)); do
    program_still_up "$what" || return 1
    sleep 0.2
    desktop_window_facts "$APP_PID" || true
  done
  maximized_over_work_area && pass "$what: maximized, its frame $WIN_FRAME covers the work area" ||
    fail "$what: not maximized over the work area $WIN_WORKAREA: frame $WIN_FRAME, maximized: $WIN_MAXIMIZED"
}

# What the program wrote to its standard error file ERR, less the Wayland protocol log
# ("[  1234.567] ...") of a native run.
program_said() { grep -Ev '^\[ *[0-9]+\.[0-9]+\] ' "$1" || true; }

# On a native run, whether the first frame went out at the size the window has now, maximized: the
# size of the compositor's latest configure that gave one. A frame at the design size first, then
# the maximized one, fails. Reads the protocol log in ERR; prints the two sizes.
first_frame_at_configured_size() {
  local err=$1 configured first
  configured=$(grep -oE 'xdg_toplevel@[0-9]+\.configure\([1-9][0-9]*, [1-9][0-9]*' "$err" | tail -n1 |
    grep -oE '[0-9]+, [0-9]+$' | tr -d ' ' | tr , x)
  # The window's buffers; the cursor's are a few dozen pixels wide.
  first=$(grep -oE 'create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, [0-9]{3,}, [0-9]{3,},' "$err" | head -n1 |
    awk -F', ' '{sub(/,$/, "", $4); print $3 "x" $4}')
  echo "maximized ${configured:-unknown}, first frame ${first:-none}"
  [ -n "$configured" ] && [ "$configured" = "$first" ]
}

# Checks that a click at screen pixel X Y (Exit's middle) ends the program with status 0 and that it
# wrote nothing to its standard error.
desktop_click_exit() {
  local what=$1
  desktop_click "$2" "$3"
  if wait_for_exit "$APP_PID" 20; then
    [ "$APP_STATUS" -eq 0 ] && pass "$what: Exit ended the program with status 0" ||
      fail "$what: after Exit the program ended with status $APP_STATUS"
  else
    desktop_shot "$E2E_ARTEFACTS/$what-still-running.png" || true
    fail "$what: the program still runs 20 s after the click on Exit"
    stop_pid "$APP_PID" program
    forget_pid "$APP_PID"
  fi
  local said
  said=$(program_said "$E2E_ARTEFACTS/program-$what.err")
  [ -n "$said" ] && fail "$what: the program wrote to its standard error: $(head -n3 <<<"$said" | xargs)" ||
    pass "$what: nothing on the program's standard error"
}

# Clicks Next at screen pixel X Y and checks that one of the collection's other pages shows, fitted in
# the panel (the order after the splash is the folder's, so either may come): the check WHAT, with the
# pages' files in DATA.
desktop_check_next_shows_another() {
  local what=$1 data=$2 x=$3 y=$4 wants=() page w h
  for page in "Page Two" "Page Three"; do
    read -r w h <<<"$(concealed_picture_size "$data/$page.rzz")"
    fitted_picture_rect "$w" "$h"
    wants+=("$PIC_W $PIC_H $PIC_L $PIC_T")
  done
  if desktop_click_until_panel_shows "$x" "$y" "$E2E_ARTEFACTS/$what-next.png" "${wants[@]}"; then
    pass "$what: Next shows another picture, fitted at $PANEL_SHOWS"
  else
    fail "$what: after Next the panel's lines span $PANEL_SHOWS, expected ${wants[0]} or ${wants[1]}"
  fi
}

# Clicks at screen pixel X Y and takes screenshots into PNG for up to 20 s, until the panel's lines
# span one of the boxes WANT... ("w h x y"); PANEL_SHOWS is the last box seen. Fails where none came.
desktop_click_until_panel_shows() {
  local x=$1 y=$2 png=$3 deadline want
  shift 3
  desktop_click "$x" "$y"
  deadline=$((SECONDS + 20))
  while :; do
    desktop_shot "$png" || fatal "the compositor took no screenshot"
    PANEL_SHOWS=$(panel_picture_box "$png")
    for want in "$@"; do
      box_matches "$PANEL_SHOWS" "$want" 2 && return 0
    done
    ((SECONDS <= deadline)) || return 1
    sleep 0.5
  done
}

# Every check of the program under the running desktop, in MODE (native or xwayland), on a copy of
# the program at APP whose data folder holds make_fixture_data's collection. WHAT names the run.
desktop_check_program() {
  local mode=$1 app=$2 what=$3 log="program-$3" deadline png
  local data
  data="$(dirname "$app")/Data"
  read -r splash_w splash_h <<<"$(concealed_picture_size "$data/Splashscreen.rzz")"

  desktop_start_program "$mode" "$log" "$app"
  desktop_wait_for_window "$what" || return 1
  desktop_wait_for_maximized "$what" || return 1
  if [ "$mode" = native ]; then
    local sizes
    sizes=$(first_frame_at_configured_size "$E2E_ARTEFACTS/$log.err") &&
      pass "$what: the first frame went out at the maximized size ($sizes)" ||
      fail "$what: the first frame did not go out at the maximized size ($sizes)"
  fi

  # The resize placement for the client size it got, and the splash fitted in the white panel.
  png="$E2E_ARTEFACTS/$what-splash.png"
  program_still_up "$what" || return 1
  if wait_for_layout "$png" "$splash_w" "$splash_h" 30; then
    pass "$what: the splash shows fitted at $PIC_W x $PIC_H in the panel of the client area ${CW}x${CH} at ($WIN_X,$WIN_Y)"
  else
    program_still_up "$what" || return 1
    fail "$what: no screenshot within 30 s shows the splash fitted in the panel (client area ${CW:-?}x${CH:-?} at (${WIN_X:-?},${WIN_Y:-?}), lines $(panel_picture_box "$png" 2>/dev/null))"
    return 1
  fi
  local client="$WIN_X $WIN_Y $CW $CH" frame
  read -r -a frame <<<"$WIN_FRAME"
  if [ -n "$WIN_CLIENT" ]; then
    [ "$client" = "$WIN_CLIENT" ] && pass "$what: the panel and buttons fill the client area $WIN_CLIENT" ||
      fail "$what: the panel and buttons span the client area $client, the compositor's is $WIN_CLIENT"
  else
    # The client draws its own title bar and frame inside the window's frame.
    rect_inside "$client" "$WIN_FRAME" && ((frame[2] - CW <= 12 && frame[3] - CH <= 50)) &&
      pass "$what: the client area $client fills the frame $WIN_FRAME but for the program's own title bar" ||
      fail "$what: the client area $client does not fill the frame $WIN_FRAME"
  fi
  SHOT="$E2E_SCRATCH/shot.rgb"
  "$IM_CONVERT" "$png" -alpha off -depth 8 "rgb:$SHOT"
  check_pixel "$what: Back's face" $((WIN_X + BACK_L + 5)) $((WIN_Y + BACK_T + 20)) "$FACE_RGB" 2
  check_pixel "$what: Next's face" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 2
  check_pixel "$what: Print's face" $((WIN_X + PRINT_L + 5)) $((WIN_Y + PRINT_T + 20)) "$FACE_RGB" 2
  check_pixel "$what: Exit's face" $((WIN_X + EXIT_L + 5)) $((WIN_Y + EXIT_T + 20)) "$FACE_RGB" 2
  check_pixel "$what: the panel's white" $((WIN_X + PANEL_L + 6)) $((WIN_Y + PANEL_T + PANEL_H / 2)) "255 255 255" 0

  # The name the user sees, and the menu entry the shell took it for.
  [ "$WIN_TITLE" = "$CAPTION" ] && pass "$what: the title is \"$WIN_TITLE\"" ||
    fail "$what: the title is \"$WIN_TITLE\", expected \"$CAPTION\""
  [ "$WIN_CLASS" = frimble-colouring-pictures ] && pass "$what: the window's class (app_id or WM_CLASS) is \"$WIN_CLASS\"" ||
    fail "$what: the window's class (app_id or WM_CLASS) is \"$WIN_CLASS\", expected \"frimble-colouring-pictures\""
  [ "$WIN_APP" = frimble-colouring-pictures.desktop ] && pass "$what: the shell matched it to the menu entry $WIN_APP" ||
    fail "$what: the shell matched it to \"$WIN_APP\", not to the menu entry frimble-colouring-pictures.desktop"

  # With the desktop's accessibility bus on, the controls are there for a screen reader too.
  local buttons
  buttons=$(desktop_push_buttons)
  [ "$buttons" = "<< Back|Exit|Next >>|Print this one!" ] &&
    pass "$what: over AT-SPI its push buttons are $buttons" ||
    fail "$what: over AT-SPI its push buttons are \"$buttons\", expected the four captions"

  desktop_check_next_shows_another "$what" "$data" $((WIN_X + NEXT_L + NEXT_W / 2)) $((WIN_Y + NEXT_T + NEXT_H / 2))

  # Still up after all that, and Exit ends it with status 0.
  program_still_up "$what" || return 1
  pass "$what: the program still runs"
  desktop_click_exit "$what" $((WIN_X + EXIT_L + EXIT_W / 2)) $((WIN_Y + EXIT_T + EXIT_H / 2))
}

# The title the program asked for its box, from its side: the box's xdg_toplevel.set_title in the
# protocol log ERR of a native run (the box is the toplevel given a parent), or the box's
# _NET_WM_NAME on the X display (X window BOX_XID) of an Xwayland run. Prints nothing when none.
asked_box_title() {
  local err=$1 box
  [ -z "${DESKTOP_XAUTHORITY:-}" ] || local -x XAUTHORITY=$DESKTOP_XAUTHORITY
  if [ "$DESKTOP_MODE" = native ]; then
    box=$(grep -oE 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' "$err" | tail -n1 | cut -d. -f1)
    [ -n "$box" ] || return 0
    grep -oE "$box\\.set_title\\(\"[^\"]*\"\\)" "$err" | tail -n1 | sed 's/.*set_title("\(.*\)")$/\1/'
  else
    DISPLAY=$DESKTOP_X11 xprop -id "$BOX_XID" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
  fi
}

# Whether the program said, from its side, that its box belongs to its main window: on Wayland it gave
# the box's toplevel a parent (xdg_toplevel.set_parent in the protocol log ERR); on X the box's
# WM_TRANSIENT_FOR names the main window. Sets BOX_XID on X (the box's window).
box_parent_asked() {
  local err=$1
  [ -z "${DESKTOP_XAUTHORITY:-}" ] || local -x XAUTHORITY=$DESKTOP_XAUTHORITY
  if [ "$DESKTOP_MODE" = native ]; then
    grep -qE 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' "$err"
    return
  fi
  local ids id main="" box="" size best=0
  BOX_XID=""
  ids=$(DISPLAY=$DESKTOP_X11 xdotool search --all --onlyvisible --pid "$APP_PID" --name "." 2>/dev/null) || return 1
  # The main window is the largest, the box the other.
  for id in $ids; do
    size=$(DISPLAY=$DESKTOP_X11 xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w * h }')
    if ((size > best)); then box=$main main=$id best=$size; else box=$id; fi
  done
  BOX_XID=$box
  [ -n "$box" ] && [ -n "$main" ] || return 1
  [ "$(DISPLAY=$DESKTOP_X11 xprop -id "$box" WM_TRANSIENT_FOR | grep -oE '0x[0-9a-f]+$' | xargs printf '%d')" = "$main" ]
}

# The error box of a file cut short, on a copy of the program at APP whose data folder holds
# make_fixture_data's collection, run in MODE (native or xwayland): Next onto the cut file opens the
# box; after a click on the main window the box is still above it in the compositor's own stacking;
# it is the main window's transient child (in the compositor's facts and in what the program asked),
# titled ERROR_BOX_TITLE as the program asked and the desktop shows it (no number a desktop adds to a
# caption another window has), the main window's title unchanged beside it, and opened roughly
# centred over the main window; Return presses its OK, and Next then goes on to the next picture.
# WHAT names the run. The compositor's script defines
#   desktop_box_facts PID   sets BOX_ABOVE (yes/no: stacked above the main window), BOX_TRANSIENT
#                           (yes/no: the main window's transient), BOX_MAIN_FRAME and BOX_FRAME
#                           ("x y w h"), BOX_MAIN_TITLE and BOX_TITLE (as the desktop shows them);
#                           1 while there is none
#   desktop_press_return    presses and releases Return
#   DESKTOP_PLACES_NATIVE_BOXES     yes where a native Wayland box opens centred over its parent
# The cut file is put back afterwards.
desktop_check_error_box() {
  local cut
  cut="$(dirname "$2")/Data/Page Three.rzz"
  cp "$cut" "$E2E_SCRATCH/whole.rzz"
  head -c 5 "$E2E_SCRATCH/whole.rzz" >"$cut"
  local status=0
  desktop_error_box_run "$@" || status=$?
  cp "$E2E_SCRATCH/whole.rzz" "$cut"
  return "$status"
}

# Starts the program at APP in MODE (its log named after the check WHAT) and waits until its window is
# maximized with the splash fitted in the panel; fails the check where it does not come.
desktop_start_to_splash() {
  local mode=$1 app=$2 what=$3 splash_w splash_h
  read -r splash_w splash_h <<<"$(concealed_picture_size "$(dirname "$app")/Data/Splashscreen.rzz")"
  desktop_start_program "$mode" "program-$what" "$app"
  desktop_wait_for_window "$what" || return 1
  desktop_wait_for_maximized "$what" || return 1
  wait_for_layout "$E2E_ARTEFACTS/$what-splash.png" "$splash_w" "$splash_h" 30 ||
    { fail "$what: the splash never showed fitted"; return 1; }
}

desktop_error_box_run() {
  local mode=$1 app=$2 what=$3 log="program-$3" data deadline tries=0 before
  data="$(dirname "$app")/Data"
  desktop_start_to_splash "$mode" "$app" "$what" || return 1
  local next_x=$((WIN_X + NEXT_L + NEXT_W / 2)) next_y=$((WIN_Y + NEXT_T + NEXT_H / 2))
  local wants=() page w h
  for page in Splashscreen "Page Two"; do
    read -r w h <<<"$(concealed_picture_size "$data/$page.rzz")"
    fitted_picture_rect "$w" "$h"
    wants+=("$PIC_W $PIC_H $PIC_L $PIC_T")
  done

  # The collection's order after the splash is the folder's: the cut file comes at the first or the
  # second Next. What the panel shows when the box comes stays there behind it.
  until desktop_box_facts "$APP_PID"; do
    ((tries++ < 2)) || { fail "$what: no error box after two clicks on Next onto the cut file"; return 1; }
    desktop_shot "$E2E_ARTEFACTS/$what-before-box.png" || fatal "the compositor took no screenshot"
    before=$(panel_picture_box "$E2E_ARTEFACTS/$what-before-box.png")
    desktop_click "$next_x" "$next_y"
    wait_until 15 desktop_box_facts "$APP_PID" || true
  done
  pass "$what: Next onto the cut file opened a box (after $tries click(s) on Next)"

  # A click on the main window's panel, away from the box: the box stays above.
  desktop_click $((WIN_X + PANEL_L + 30)) $((WIN_Y + PANEL_T + 30))
  sleep 1
  desktop_box_facts "$APP_PID" || { fail "$what: the box went away after a click on the main window"; return 1; }
  desktop_shot "$E2E_ARTEFACTS/$what-box-after-click.png" || true
  [ "$BOX_ABOVE" = yes ] && pass "$what: after a click on the main window the box is still above it" ||
    fail "$what: after a click on the main window the box is below it (see $what-box-after-click.png)"
  [ "$BOX_TRANSIENT" = yes ] && pass "$what: the desktop holds the box for the main window's transient child" ||
    fail "$what: the desktop does not hold the box for the main window's transient child"
  box_parent_asked "$E2E_ARTEFACTS/$log.err" && pass "$what: the program made the box the main window's child" ||
    fail "$what: the program did not make the box the main window's child"

  local asked
  asked=$(asked_box_title "$E2E_ARTEFACTS/$log.err")
  [ "$asked" = "$ERROR_BOX_TITLE" ] && pass "$what: the program titled the box \"$asked\"" ||
    fail "$what: the program titled the box \"$asked\", expected \"$ERROR_BOX_TITLE\""
  # Exactly so: a desktop that numbers a caption another window has shows " <2>" after it.
  [ "$BOX_TITLE" = "$ERROR_BOX_TITLE" ] && pass "$what: the desktop shows the box titled \"$BOX_TITLE\"" ||
    fail "$what: the desktop shows the box titled \"$BOX_TITLE\", expected \"$ERROR_BOX_TITLE\""
  [ "$BOX_MAIN_TITLE" = "$CAPTION" ] && pass "$what: and the main window still titled \"$BOX_MAIN_TITLE\"" ||
    fail "$what: the desktop shows the main window titled \"$BOX_MAIN_TITLE\" beside the box, expected \"$CAPTION\""

  # Opened over the main window: the centres within a tenth of the main window's size.
  local -a m b
  read -r -a m <<<"$BOX_MAIN_FRAME"
  read -r -a b <<<"$BOX_FRAME"
  local dx=$((b[0] + b[2] / 2 - m[0] - m[2] / 2)) dy=$((b[1] + b[3] / 2 - m[1] - m[3] / 2))
  echo "$what: the box's frame $BOX_FRAME, the main window's $BOX_MAIN_FRAME: centres ($dx,$dy) apart"
  if [ "$mode" = native ] && [ "$DESKTOP_PLACES_NATIVE_BOXES" = no ]; then
    echo "$what: this desktop places a native Wayland client's box itself, and the client cannot say where"
  else
    ((${dx#-} <= m[2] / 10 && ${dy#-} <= m[3] / 10)) && pass "$what: the box opened centred over the main window" ||
      fail "$what: the box opened at $BOX_FRAME, not centred over the main window $BOX_MAIN_FRAME"
  fi

  # The click went to the main window: a click on the box's title bar gives the box the keyboard.
  desktop_click $((b[0] + b[2] / 2)) $((b[1] + 12))
  desktop_press_return
  deadline=$((SECONDS + 20))
  while desktop_box_facts "$APP_PID" && ((SECONDS <= deadline)); do sleep 0.3; done
  if desktop_box_facts "$APP_PID"; then
    fail "$what: Return did not close the box"
    stop_pid "$APP_PID" program
    forget_pid "$APP_PID"
    return 1
  fi
  pass "$what: Return pressed OK and closed the box"

  # Next goes on past the cut file: from the splash to Page Two, or from Page Two to the splash.
  local want=${wants[1]}
  box_matches "$before" "${wants[1]}" 2 && want=${wants[0]}
  if desktop_click_until_panel_shows "$next_x" "$next_y" "$E2E_ARTEFACTS/$what-after-box.png" "$want"; then
    pass "$what: after the box Next goes on to the next picture, fitted at $PANEL_SHOWS"
  else
    fail "$what: after the box Next shows the panel's lines at $PANEL_SHOWS, expected $want"
  fi
  program_still_up "$what" || return 1
  desktop_click_exit "$what" $((WIN_X + EXIT_L + EXIT_W / 2)) $((WIN_Y + EXIT_T + EXIT_H / 2))
}
