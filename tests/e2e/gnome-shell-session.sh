# shellcheck shell=bash disable=SC2034  # sets globals that the test scripts read
# GNOME Shell headless in the private session of desktop-session.sh, and what the desktop checks ask
# of it: the window's facts through org.gnome.Shell.Eval, screenshots through
# org.gnome.Shell.Screenshot, clicks with a Clutter virtual pointer. Both interfaces answer only in
# unsafe mode, which the test extension beside this file turns on.
# Sourced by the GNOME Shell tests after desktop-session.sh, once desktop_session_start has run.

readonly SHELL_EXTENSION=frimble-e2e@frimble.test

# Prints what the JavaScript expression CODE gives as a string in the shell; fails when the shell
# does not answer or the code throws. The answer must hold no quotes or backslashes.
shell_eval() {
  local out
  out=$(gdbus call --session --timeout 20 --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  [[ $out == "(true, '\""*"\"')" ]] || return 1
  out=${out#"(true, '\""}
  printf '%s\n' "${out%"\"')"}"
}

# Starts the shell with one virtual monitor of W x H and waits until it is up, its overview hidden.
# With FRACTIONAL "fractional" mutter lays its monitors out in logical pixels, as GNOME's setting
# for fractional scales does (the experimental feature is read once, at the shell's start).
# Sets SHELL_PID, DESKTOP_WAYLAND, DESKTOP_X11 and DESKTOP_XAUTHORITY.
gnome_shell_start() {
  local w=$1 h=$2 fractional=${3:-} deadline
  if [ "$fractional" = fractional ]; then
    gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']"
  else
    gsettings reset org.gnome.mutter experimental-features
  fi
  mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
  cp -r "$E2E_DIR/gnome-shell-extension" "$XDG_DATA_HOME/gnome-shell/extensions/$SHELL_EXTENSION"
  gsettings set org.gnome.shell enabled-extensions "['$SHELL_EXTENSION']"
  # No banners over the window's top, no screen blanking.
  gsettings set org.gnome.desktop.notifications show-banners false
  gsettings set org.gnome.desktop.session idle-delay 0
  gnome-shell --headless --wayland --virtual-monitor "${w}x${h}" >"$E2E_ARTEFACTS/gnome-shell.log" 2>&1 &
  SHELL_PID=$!
  deadline=$((SECONDS + 90))
  until [ "$(shell_eval 'Main.layoutManager._startingUp ? "starting" : "up"')" = up ]; do
    kill -0 "$SHELL_PID" 2>/dev/null || fatal "gnome-shell ended at start: $(grep -v '^ *$' "$E2E_ARTEFACTS/gnome-shell.log" | tail -n3 | xargs)"
    ((SECONDS <= deadline)) || fatal "gnome-shell did not come up within 90 s"
    sleep 0.3
  done
  until [ "$(shell_eval 'Main.overview.hide(); Main.overview.visible ? "shown" : "hidden"')" = hidden ]; do
    ((SECONDS <= deadline)) || fatal "gnome-shell's overview stayed open"
    sleep 0.3
  done
  DESKTOP_WAYLAND=$(shell_eval 'GLib.getenv("WAYLAND_DISPLAY")') || fatal "gnome-shell named no Wayland display"
  DESKTOP_X11=$(shell_eval 'GLib.getenv("DISPLAY")') || fatal "gnome-shell named no X display"
  DESKTOP_XAUTHORITY=$(shell_eval 'GLib.getenv("XAUTHORITY")') || fatal "gnome-shell named no X authority"
  shell_input_make $((w / 2)) $((h / 2)) || fatal "gnome-shell made no virtual pointer and keyboard"
  pass "gnome-shell is up: Wayland display $DESKTOP_WAYLAND, Xwayland $DESKTOP_X11"
}

# Gives the one monitor the scale SCALE (1, 2, or with the shell started for fractional scales 1.25,
# 1.5 ...) through mutter's DisplayConfig interface, and waits until the shell lays it out at that
# scale. The scale asked for is the nearest that mutter lists for the monitor's mode.
gnome_shell_set_scale() {
  local scale=$1 state serial connector mode supported deadline
  state=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState) || fatal "mutter told no monitor state"
  serial=$(sed -n 's/^(uint32 \([0-9]*\),.*/\1/p' <<<"$state")
  connector=$(sed -n "s/^[^']*(('\([^']*\)'.*/\1/p" <<<"$state")
  mode=$(grep -o "'[0-9]*x[0-9]*@[0-9.]*'" <<<"$state" | head -n1 | tr -d "'")
  [ -n "$serial" ] && [ -n "$connector" ] && [ -n "$mode" ] || fatal "no monitor in mutter's state: $state"
  # The mode's supported scales follow its preferred scale in mutter's answer: "..., 1.0, [1.0, 1.25, ...], {...".
  supported=$(grep -o "'$mode', [0-9]*, [0-9]*, [0-9.]*, [0-9.]*, \[[0-9., ]*\]" <<<"$state" | head -n1 |
    sed 's/.*\[\(.*\)\]/\1/' | tr ',' '\n' | awk -v want="$scale" \
      'NF { d = $1 - want; if (d < 0) d = -d; if (best == "" || d < bestd) { best = $1; bestd = d } } END { print best }')
  [ -n "$supported" ] || fatal "mutter lists no scales for $connector in mode $mode: $state"
  gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 \
    "[(0, 0, $supported, 0, true, [('$connector', '$mode', @a{sv} {})])]" "@a{sv} {}" >/dev/null ||
    fatal "mutter refused scale $supported for $connector in mode $mode"
  deadline=$((SECONDS + 30))
  until awk -v got="$(shell_eval 'String(global.display.get_monitor_scale(0))')" -v want="$scale" \
    'BEGIN { d = got - want; exit !(got != "" && d < 0.01 && d > -0.01) }'; do
    ((SECONDS <= deadline)) || fatal "the monitor never took scale $scale (nearest mutter lists: $supported)"
    sleep 0.2
  done
  pass "the monitor $connector ($mode) is at scale $scale"
}

# The Xft.dpi of the X display's resources (RESOURCE_MANAGER on its root window), or nothing.
gnome_xft_dpi() {
  DISPLAY=$DESKTOP_X11 XAUTHORITY=$DESKTOP_XAUTHORITY timeout 5 xprop -root RESOURCE_MANAGER 2>/dev/null |
    grep -o 'Xft\.dpi:\\t[0-9.]*' | grep -o '[0-9.]*$'
}

# Starts GNOME's settings daemon for X clients, as a GNOME session does: it gives them the scale
# (Xft.dpi and the window scaling factor, from the monitors' layout) over the X display. Being an X
# client, it also holds the shell's Xwayland for as long as it runs. Sets XSETTINGS_PID and DESKTOP_XFT_DPI.
gnome_xsettings_start() {
  local deadline=$((SECONDS + 30))
  DISPLAY=$DESKTOP_X11 XAUTHORITY=$DESKTOP_XAUTHORITY GDK_BACKEND=x11 /usr/libexec/gsd-xsettings \
    >"$E2E_ARTEFACTS/gsd-xsettings.log" 2>&1 &
  XSETTINGS_PID=$!
  until DESKTOP_XFT_DPI=$(gnome_xft_dpi) && [ -n "$DESKTOP_XFT_DPI" ]; do
    kill -0 "$XSETTINGS_PID" 2>/dev/null || fatal "gsd-xsettings ended at start: $(tail -n3 "$E2E_ARTEFACTS/gsd-xsettings.log" | xargs)"
    ((SECONDS <= deadline)) || fatal "gsd-xsettings set no Xft.dpi within 30 s"
    sleep 0.3
  done
  pass "gsd-xsettings is up: Xft.dpi $DESKTOP_XFT_DPI"
}

desktop_window_facts() {
  local facts
  facts=$(shell_eval "(() => {
    const w = global.get_window_actors().map(a => a.meta_window)
      .find(m => m.get_pid() === $1 && m.get_window_type() === Meta.WindowType.NORMAL);
    if (!w) return 'none';
    const f = w.get_frame_rect(), a = w.get_work_area_current_monitor();
    const c = w.frame_rect_to_client_rect(f);
    const own = w.get_client_type() === Meta.WindowClientType.WAYLAND;
    const app = Shell.WindowTracker.get_default().get_window_app(w);
    return [f.x, f.y, f.width, f.height, a.x, a.y, a.width, a.height,
      own ? '' : [c.x, c.y, c.width, c.height].join(' '),
      w.get_maximized() === Meta.MaximizeFlags.BOTH ? 'yes' : 'no',
      app ? app.get_id() : '', w.get_wm_class(), w.get_title()].join('|');
  })()") || return 1
  [ "$facts" != none ] || return 1
  local -a f
  IFS='|' read -r -a f <<<"$facts"
  WIN_FRAME="${f[0]} ${f[1]} ${f[2]} ${f[3]}" WIN_WORKAREA="${f[4]} ${f[5]} ${f[6]} ${f[7]}"
  WIN_CLIENT=${f[8]} WIN_MAXIMIZED=${f[9]} WIN_APP=${f[10]} WIN_CLASS=${f[11]} WIN_TITLE=${f[12]}
}

desktop_shot() {
  local out
  rm -f "$1"
  out=$(gdbus call --session --timeout 30 --dest org.gnome.Shell.Screenshot \
    --object-path /org/gnome/Shell/Screenshot --method org.gnome.Shell.Screenshot.Screenshot \
    false false "$1" 2>&1) || return 1
  [[ $out == "(true, "* ]] && [ -s "$1" ]
}

# The virtual pointer of the clicks and keyboard of the key presses, made once the shell is up: the
# events of a device just made are lost until the seat has taken it in.
shell_input_make() {
  shell_eval "(() => {
    const C = imports.gi.Clutter, seat = C.get_default_backend().get_default_seat();
    globalThis.frimbleTestPointer = seat.create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
    globalThis.frimbleTestKeyboard = seat.create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);
    globalThis.frimbleTestPointer.notify_absolute_motion(GLib.get_monotonic_time(), $1, $2);
    return 'made';
  })()" >/dev/null
}

desktop_click() {
  shell_eval "(() => {
    const C = imports.gi.Clutter, p = globalThis.frimbleTestPointer, t = GLib.get_monotonic_time();
    p.notify_absolute_motion(t, $1, $2);
    p.notify_button(t, C.BUTTON_PRIMARY, C.ButtonState.PRESSED);
    p.notify_button(t, C.BUTTON_PRIMARY, C.ButtonState.RELEASED);
    return 'clicked';
  })()" >/dev/null || fail "gnome-shell did not click at ($1,$2)"
}

# Clicks the first button twice at screen pixel X Y, 60 ms apart: a double click.
desktop_double_click() {
  shell_eval "(() => {
    const C = imports.gi.Clutter, p = globalThis.frimbleTestPointer, t = GLib.get_monotonic_time();
    p.notify_absolute_motion(t, $1, $2);
    for (let i = 0; i < 2; i++) {
      p.notify_button(t + i * 60000, C.BUTTON_PRIMARY, C.ButtonState.PRESSED);
      p.notify_button(t + i * 60000 + 20000, C.BUTTON_PRIMARY, C.ButtonState.RELEASED);
    }
    return 'clicked';
  })()" >/dev/null || fail "gnome-shell did not double-click at ($1,$2)"
}

# The boxes of program PID, for desktop_check_error_box: the box is its window other than the largest
# (the main window), its place in the shell's stacking against the main window's, its parent and its
# titles.
# GNOME Shell 43 opens a Wayland client's dialog where it places any new window, at the work
# area's top left: only its own GTK protocol tells it a window is a dialog.
DESKTOP_PLACES_NATIVE_BOXES=no
desktop_box_facts() {
  local facts
  facts=$(shell_eval "(() => {
    const all = global.get_window_actors().map(a => a.meta_window).filter(m => m.get_pid() === $1);
    const area = m => m.get_frame_rect().width * m.get_frame_rect().height;
    all.sort((a, b) => area(b) - area(a));
    if (all.length < 2) return 'none';
    const [main, box] = all, order = global.display.sort_windows_by_stacking([main, box]);
    const r = w => { const f = w.get_frame_rect(); return [f.x, f.y, f.width, f.height].join(' '); };
    return [order[1] === box ? 'yes' : 'no', box.get_transient_for() === main ? 'yes' : 'no', r(main), r(box),
      main.get_title(), box.get_title()].join('|');
  })()") || return 1
  [ "$facts" != none ] || return 1
  IFS='|' read -r BOX_ABOVE BOX_TRANSIENT BOX_MAIN_FRAME BOX_FRAME BOX_MAIN_TITLE BOX_TITLE <<<"$facts"
}

# Says which window had the keyboard.
desktop_press_return() {
  local focus
  focus=$(shell_eval "(() => {
    const C = imports.gi.Clutter, k = globalThis.frimbleTestKeyboard, t = GLib.get_monotonic_time();
    const w = global.display.get_focus_window();
    k.notify_keyval(t, C.KEY_Return, C.KeyState.PRESSED);
    k.notify_keyval(t + 20000, C.KEY_Return, C.KeyState.RELEASED);
    return w ? w.get_title() : 'no window';
  })()") || { fail "gnome-shell did not press Return"; return; }
  echo "Return pressed with the keyboard's focus on: $focus"
}

# Presses the keys NAME... (Clutter's key names without KEY_: Alt_L, n, End, Return) in order and
# releases them the other way round, with the shell's virtual keyboard.
desktop_press_keys() {
  local keys
  keys=$(printf 'C.KEY_%s,' "$@")
  shell_eval "(() => {
    const C = imports.gi.Clutter, keys = [${keys%,}];
    let t = GLib.get_monotonic_time();
    globalThis.frimbleTestKeyboard ??= C.get_default_backend().get_default_seat()
      .create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);
    for (const k of keys) globalThis.frimbleTestKeyboard.notify_keyval(t += 20000, k, C.KeyState.PRESSED);
    for (const k of keys.reverse()) globalThis.frimbleTestKeyboard.notify_keyval(t += 20000, k, C.KeyState.RELEASED);
    return 'pressed';
  })()" >/dev/null || fail "gnome-shell did not press $*"
}
