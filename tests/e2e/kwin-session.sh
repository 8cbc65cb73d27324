# shellcheck shell=bash disable=SC2034  # sets globals that the test scripts read
# KWin 5.27, Plasma's compositor, on its virtual backend in the private session of
# desktop-session.sh, and what the desktop checks ask of it: the window's facts from a KWin script
# loaded over D-Bus (it prints them to KWin's log) and KWin's window information, screenshots
# through org.kde.KWin.ScreenShot2 and clicks through KWin's fake input protocol (both need KWin's
# permission checks off, which this private KWin may do).
# Sourced by the KWin test after desktop-session.sh, once desktop_session_start has run.

KWIN_PID=""
KWIN_LOG=""

# Starts kwin_wayland with a virtual output of W x H and its Xwayland, and waits until both serve.
# Sets KWIN_PID, DESKTOP_WAYLAND and DESKTOP_X11.
kwin_start() {
  local w=$1 h=$2 deadline
  # The installed binary carries a file capability (to raise its scheduling limits) that a container
  # may refuse to exec; a copy without it runs the same.
  cp /usr/bin/kwin_wayland "$E2E_SCRATCH/kwin_wayland"
  DESKTOP_WAYLAND=frimble-kwin
  KWIN_LOG="$E2E_ARTEFACTS/kwin.log"
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$E2E_SCRATCH/kwin_wayland" --virtual --width "$w" --height "$h" --socket "$DESKTOP_WAYLAND" \
    --xwayland --no-lockscreen --no-global-shortcuts --no-kactivities >"$KWIN_LOG" 2>&1 &
  KWIN_PID=$!
  deadline=$((SECONDS + 60))
  # Xwayland is up once its socket is there; KWin serves screenshots once its interface is.
  until [ -S "$XDG_RUNTIME_DIR/$DESKTOP_WAYLAND" ] && [ -S /tmp/.X11-unix/X0 ] &&
    gdbus introspect --session --dest org.kde.KWin --object-path /org/kde/KWin/ScreenShot2 >/dev/null 2>&1; do
    kill -0 "$KWIN_PID" 2>/dev/null || fatal "kwin_wayland ended at start: $(tail -n3 "$KWIN_LOG" | xargs)"
    ((SECONDS <= deadline)) || fatal "kwin_wayland did not come up within 60 s"
    sleep 0.2
  done
  DESKTOP_X11=:0
  pass "kwin_wayland is up: Wayland display $DESKTOP_WAYLAND, Xwayland $DESKTOP_X11"
}

kwin_stop() {
  stop_pid "$KWIN_PID" kwin_wayland
  KWIN_PID=""
}

# Runs the KWin script BODY (JavaScript that prints one line with print) and prints that line.
kwin_script() {
  local script name reply id deadline line
  # Called in command substitutions: the name is made unique by the clock, not by a counter.
  name="frimble-query-$(date +%s%N)"
  script="$E2E_SCRATCH/$name.js"
  printf 'function answer(s) { print("%s " + s); }\n%s\n' "$name" "$1" >"$script"
  reply=$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "$name") || return 1
  id=$(grep -o '[0-9][0-9]*' <<<"$reply" | head -n1)
  gdbus call --session --dest org.kde.KWin --object-path "/$id" --method org.kde.kwin.Script.run >/dev/null || return 1
  deadline=$((SECONDS + 10))
  until line=$(grep -a -m1 "$name " "$KWIN_LOG"); do
    ((SECONDS <= deadline)) || break
    if grep -a -q "$name.js:[0-9]*: error" "$KWIN_LOG"; then
      echo "kwin-session: $(grep -a -m1 "$name.js:[0-9]*: error" "$KWIN_LOG")" >&2
      break
    fi
    sleep 0.05
  done
  gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.unloadScript "$name" >/dev/null || true
  [ -n "$line" ] || return 1
  printf '%s\n' "${line#*"$name "}"
}

# Prints the name of the menu entry in XDG_DATA_DIRS whose StartupWMClass is CLASS, or nothing.
menu_entry_for_class() {
  local dir entry
  IFS=: read -r -a dirs <<<"$XDG_DATA_DIRS"
  for dir in "${dirs[@]}"; do
    for entry in "$dir"/applications/*.desktop; do
      [ -f "$entry" ] && grep -qx "StartupWMClass=$1" "$entry" && { basename "$entry"; return 0; }
    done
  done
  return 0
}

desktop_window_facts() {
  local facts info
  facts=$(kwin_script "
    var found = workspace.clientList().filter(function (c) { return c.pid === $1 && c.normalWindow; });
    if (found.length === 0) { answer('none'); } else {
      var c = found[0], f = c.frameGeometry, b = c.bufferGeometry;
      var a = workspace.clientArea(KWin.MaximizeArea, c);
      answer([f.x, f.y, f.width, f.height, a.x, a.y, a.width, a.height,
        [b.x, b.y, b.width, b.height].join(' '), c.internalId, c.desktopFileName,
        c.resourceClass, c.caption].join('|'));
    }") || return 1
  [ "$facts" != none ] || return 1
  local -a f
  IFS='|' read -r -a f <<<"$facts"
  WIN_FRAME="${f[0]} ${f[1]} ${f[2]} ${f[3]}" WIN_WORKAREA="${f[4]} ${f[5]} ${f[6]} ${f[7]}"
  WIN_CLIENT=${f[8]} WIN_CLASS=${f[11]} WIN_TITLE=${f[12]}
  # A native client's buffer is its client area (KWin draws the frame); an X client's is KWin's
  # frame window, so its client area comes from the X server.
  if [ "$DESKTOP_MODE" = xwayland ]; then
    local wid
    wid=$(DISPLAY=$DESKTOP_X11 xdotool search --all --onlyvisible --pid "$1" --name "." 2>/dev/null | head -n1) || true
    [ -n "$wid" ] || return 1
    DISPLAY=$DESKTOP_X11 client_geometry "$wid"
    WIN_CLIENT="$WIN_X $WIN_Y $CW $CH"
  fi
  # KWin names the menu entry without its suffix. An X client tells KWin none: Plasma's task
  # manager matches its WM_CLASS to a menu entry's StartupWMClass, as this does.
  WIN_APP=""
  if [ -n "${f[10]}" ]; then
    WIN_APP="${f[10]}.desktop"
  elif [ "$DESKTOP_MODE" = xwayland ]; then
    WIN_APP=$(menu_entry_for_class "$WIN_CLASS")
  fi
  info=$(gdbus call --session --dest org.kde.KWin --object-path /KWin --method org.kde.KWin.getWindowInfo "${f[9]}") || return 1
  WIN_MAXIMIZED=no
  [[ $info != *"'maximizeHorizontal': <0>"* && $info == *"'maximizeHorizontal': <"* &&
     $info != *"'maximizeVertical': <0>"* && $info == *"'maximizeVertical': <"* ]] && WIN_MAXIMIZED=yes
  return 0
}

desktop_shot() {
  rm -f "$1"
  timeout 60 /usr/bin/python3 "$E2E_DIR/kwin-screenshot.py" "$1" "$SCREEN_W" "$SCREEN_H" && [ -s "$1" ]
}

desktop_click() {
  WAYLAND_DISPLAY=$DESKTOP_WAYLAND timeout 30 /usr/bin/python3 "$E2E_DIR/kwin-fake-pointer.py" "$1" "$2" ||
    fail "KWin's fake input did not click at ($1,$2)"
}

# The boxes of program PID, for desktop_check_error_box: the box is its window other than the largest
# (the main window), its place in KWin's stacking order (each window's stackingOrder) against the
# main window's, its parent and the captions KWin shows. KWin numbers a window whose caption equals
# another's (" <2>"), dialogs included: only its special kinds (docks, notifications, splashes ...)
# are spared.
DESKTOP_PLACES_NATIVE_BOXES=yes
desktop_box_facts() {
  local facts
  facts=$(kwin_script "
    var all = workspace.clientList().filter(function (c) { return c.pid === $1; });
    all.sort(function (a, b) { return b.width * b.height - a.width * a.height; });
    if (all.length < 2) { answer('none'); } else {
      var main = all[0], box = all[1];
      var m = main.frameGeometry, f = box.frameGeometry;
      answer([box.stackingOrder > main.stackingOrder ? 'yes' : 'no',
        box.transientFor === main ? 'yes' : 'no', [m.x, m.y, m.width, m.height].join(' '),
        [f.x, f.y, f.width, f.height].join(' '), main.caption, box.caption].join('|'));
    }") || return 1
  [ "$facts" != none ] || return 1
  IFS='|' read -r BOX_ABOVE BOX_TRANSIENT BOX_MAIN_FRAME BOX_FRAME BOX_MAIN_TITLE BOX_TITLE <<<"$facts"
}

desktop_press_return() {
  WAYLAND_DISPLAY=$DESKTOP_WAYLAND timeout 30 /usr/bin/python3 "$E2E_DIR/kwin-fake-pointer.py" key 28 ||
    fail "KWin's fake input did not press Return"
}

# Presses the keys NAME... in order and releases them the other way round, with KWin's fake input.
# The names are Clutter's, as for GNOME Shell: Alt_L, n, End, Return.
desktop_press_keys() {
  local name codes=()
  for name in "$@"; do
    case $name in
    Alt_L) codes+=(56) ;;
    n) codes+=(49) ;;
    End) codes+=(107) ;;
    Return) codes+=(28) ;;
    *) fail "no input event code for the key $name"; return 1 ;;
    esac
  done
  WAYLAND_DISPLAY=$DESKTOP_WAYLAND timeout 30 /usr/bin/python3 "$E2E_DIR/kwin-fake-pointer.py" key "${codes[@]}" ||
    fail "KWin's fake input did not press $*"
}
