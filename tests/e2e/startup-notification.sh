#!/usr/bin/env bash
# The desktop's startup notification (the menu entry says StartupNotify=true) ends when the program's
# window shows, with the startup id the launcher handed it:
#
# - On X (Xvfb with openbox), DESKTOP_STARTUP_ID: a listener on the root window hears the
#   startup-notification message "remove: ID=<id>", once, after the program's window was made.
# - Under KWin 5.27 (virtual backend, native Wayland), XDG_ACTIVATION_TOKEN: the program asks
#   xdg_activation_v1 to activate its main window's surface with the token (its protocol log), and
#   KWin takes that request for the program's window with that token (KWin's log); both when KWin
#   gives the new window the keyboard and when a window rule withholds it.
# - Under weston 10, which offers no xdg_activation_v1, the program shows its window as without a
#   token and says nothing about it (the token stays unused, and set).
#
# On X and under KWin, a helper process the program starts afresh once its window showed (the
# decoders' forker, killed and restarted) no longer carries the id: it is the program's alone.
#
# Runs in new namespaces as the desktop tests do (desktop-session.sh): KWin's Xwayland gets a /tmp of
# its own.
#
# usage: startup-notification.sh PATH-TO-frimble PATH-TO-e2e_startup_listener
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=desktop-session.sh
source "$(dirname "$0")/desktop-session.sh"
desktop_enter_namespaces "$@"
desktop_private_folders "$1"
e2e_begin startup-notification

listener=$2
SCREEN_W=1920 SCREEN_H=1080
# shellcheck source=kwin-session.sh
source "$(dirname "$0")/kwin-session.sh"
WESTON_PID=""
stop_weston() {
  stop_pid "$WESTON_PID" weston
  WESTON_PID=""
}
trap 'status=$?; set +e; stop_weston; kwin_stop; desktop_session_stop; (exit $status); e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
copy_program "$1" "$app_dir"
make_fixture_data "$app_dir/Data"
desktop_session_start "$app_dir/frimble"

# Passes with GOOD when the command COMMAND... succeeds, and fails with BAD when it does not.
check() {
  local good=$1 bad=$2
  shift 2
  if "$@"; then pass "$good"; else fail "$bad"; fi
}

# Whether FILE has no line that matches the extended regular expression.
lacks() { ! grep -qE "$1" "$2"; }

# Checks that the program wrote nothing to its standard error (LOG, where the protocol log goes with
# it: program_said leaves that out), under the check's name WHAT; then ends it.
end_quiet_program() {
  local what=$1 said
  said=$(program_said "$2")
  check "$what: nothing on the program's standard error" \
    "$what: the program wrote to its standard error: $(head -n3 <<<"$said" | xargs)" [ -z "$said" ]
  stop_pid "$APP_PID" program
  forget_pid "$APP_PID"
}

# Whether event number FIRST (from 1) came before event number SECOND; both must be there.
comes_before() { [ "${1:-0}" -gt 0 ] && [ "$1" -lt "${2:-0}" ]; }

# An id no other run could have handed out; a launcher's ends in the time of the click.
unique_id() { echo "frimble-e2e-$1-$$-$(date +%s%N)_TIME0"; }

# Starts the program from its folder with the environment VARIABLE=VALUE ... added; its standard output
# and error go to LOG.out and LOG.err in the artefacts. Sets APP_PID.
start_with() {
  local log=$1
  shift
  (cd "$app_dir" && exec env "$@" ./frimble) >"$E2E_ARTEFACTS/$log.out" 2>"$E2E_ARTEFACTS/$log.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# The pid of the program's decoder forker, once it runs.
forker_of() { pgrep -P "$1" -x frimble-spawn | head -n1; }

# Kills the program's decoder forker and checks that the one it starts in its place (exec'd with the
# program's environment as it is now) carries no VARIABLE. WHAT names the run.
check_not_passed_on() {
  local what=$1 variable=$2 old new=""
  wait_until 30 forker_of "$APP_PID" || { fail "$what: the program started no decoder forker"; return 1; }
  old=$(forker_of "$APP_PID")
  kill -KILL "$old"
  local deadline=$((SECONDS + 30))
  while ((SECONDS <= deadline)); do
    new=$(forker_of "$APP_PID" || true)
    [ -n "$new" ] && [ "$new" != "$old" ] && break
    sleep 0.1
  done
  if [ -z "$new" ] || [ "$new" = "$old" ]; then
    fail "$what: no new decoder forker within 30 s of killing $old"
    return 1
  fi
  if tr '\0' '\n' <"/proc/$new/environ" | grep -q "^$variable="; then
    fail "$what: the forker started after the window showed carries $variable"
  else
    pass "$what: the forker started after the window showed carries no $variable"
  fi
}

# --- X: the startup-notification message on the root window ----------------------------------------
e2e_display 1024x768
start_program listener.log "$listener"
listener_pid=$APP_PID
listener_log="$E2E_ARTEFACTS/listener.log"
wait_until 20 grep -qx listening "$listener_log" || fatal "the listener did not start: $(head -n3 "$listener_log" | xargs)"

x_id=$(unique_id x11)
start_with program-x11 DESKTOP_STARTUP_ID="$x_id"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 60) || fatal "X: the program showed no window"
pass "X: the program shows its window $wid"
if wait_until 20 grep -qx "message remove: ID=$x_id" "$listener_log"; then
  pass "X: the root window heard \"remove: ID=$x_id\""
else
  fail "X: no \"remove: ID=$x_id\" on the root window within 20 s; heard: $(grep '^message' "$listener_log" | xargs)"
fi
count=$(grep -cE "ID=$x_id( |\$)" "$listener_log" || true)
check "X: one message carries the id" "X: $count messages carry the id" [ "$count" -eq 1 ]
# The window is made before it is shown: the message must come after it, not at the start.
created_at=$({ grep -nx "created $(printf '0x%x' "$wid")" "$listener_log" || true; } | cut -d: -f1 | head -n1)
removed_at=$({ grep -nx "message remove: ID=$x_id" "$listener_log" || true; } | cut -d: -f1 | head -n1)
check "X: the message came after the window was made (events $created_at and $removed_at)" \
  "X: the window's creation (event ${created_at:-none}) did not come before the message (event ${removed_at:-none})" \
  comes_before "$created_at" "$removed_at"
check_not_passed_on X DESKTOP_STARTUP_ID
said=$(cat "$E2E_ARTEFACTS/program-x11.out" "$E2E_ARTEFACTS/program-x11.err")
check "X: nothing on the program's output" "X: the program said: $(head -n3 <<<"$said" | xargs)" [ -z "$said" ]
stop_pid "$APP_PID" program
forget_pid "$APP_PID"
stop_pid "$listener_pid" listener
forget_pid "$listener_pid"
display_stop

# The main window's surface in a client's Wayland protocol log: the wl_surface its xdg_toplevel was
# made for.
toplevel_surface() {
  local log=$1 xdg_surface
  xdg_surface=$(grep -oE 'xdg_surface@[0-9]+\.get_toplevel\(' "$log" | head -n1 | grep -oE '@[0-9]+')
  [ -n "$xdg_surface" ] || return 1
  grep -oE "get_xdg_surface\(new id xdg_surface$xdg_surface, wl_surface@[0-9]+\)" "$log" | head -n1 |
    grep -oE 'wl_surface@[0-9]+'
}

# The activation requests in a protocol log, one a line: "TOKEN wl_surface@N".
activations() {
  grep -oE 'xdg_activation_v1@[0-9]+\.activate\("[^"]*", wl_surface@[0-9]+\)' "$1" |
    sed -E 's/.*activate\("([^"]*)", (wl_surface@[0-9]+)\)/\1 \2/' || true
}

unset DISPLAY

# --- weston: no xdg_activation_v1 to use the token with -----------------------------------------------
cat >"$E2E_SCRATCH/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
INI
weston_socket="frimble-weston"
weston --config="$E2E_SCRATCH/weston.ini" --socket="$weston_socket" --backend=headless-backend.so --use-pixman \
  --width=1280 --height=800 --log="$E2E_ARTEFACTS/weston.log" >/dev/null 2>&1 &
WESTON_PID=$!
deadline=$((SECONDS + 30))
until [ -S "$XDG_RUNTIME_DIR/$weston_socket" ] && WAYLAND_DISPLAY=$weston_socket weston-info >/dev/null 2>&1; do
  kill -0 "$WESTON_PID" 2>/dev/null || fatal "weston ended at start: $(tail -n3 "$E2E_ARTEFACTS/weston.log" | xargs)"
  ((SECONDS <= deadline)) || fatal "weston did not come up"
  sleep 0.1
done
weston_token=$(unique_id weston)
start_with program-weston WAYLAND_DISPLAY="$weston_socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  XDG_ACTIVATION_TOKEN="$weston_token"
log="$E2E_ARTEFACTS/program-weston.err"
deadline=$((SECONDS + 60))
until grep -qE 'wl_shm_pool@[0-9]+\.create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 1280, 800,' "$log"; do
  kill -0 "$APP_PID" 2>/dev/null || fatal "weston: the program ended before drawing: $(program_said "$log" | tail -n3 | xargs)"
  ((SECONDS <= deadline)) || fatal "weston: the program drew no window of the output's size within 60 s"
  sleep 0.2
done
pass "weston: the program shows its window with a token it cannot use"
check "weston offers no xdg_activation_v1" "weston offers xdg_activation_v1: this run checks a compositor without it" \
  lacks 'global\([0-9]+, "xdg_activation_v1"' "$log"
check "weston: no activation asked for" "weston: activations $(activations "$log" | xargs)" [ -z "$(activations "$log")" ]
end_quiet_program weston "$log"
stop_weston

# --- KWin: the token used on the main window's surface -----------------------------------------------
# Once as KWin comes, giving the new window the keyboard (Qt then asks for activation by itself), and
# once with a window rule that keeps the keyboard from the program's window, as a desktop does that
# gives a new window the keyboard only when a valid token asks for it: there only the program's own
# request uses the token. KWin's own account of the activation requests it is handed goes to its log.
printf '[Rules]\nkwin_core.debug=true\n' >"$E2E_SCRATCH/kwin-logging.ini"
check_under_kwin() {
  local focus=$1 what="KWin, $1" token log surface refused
  rm -f "$XDG_CONFIG_HOME/kwinrulesrc"
  if [ "$focus" = "no keyboard" ]; then
    cat >"$XDG_CONFIG_HOME/kwinrulesrc" <<RULES
[General]
count=1
rules=1

[1]
Description=keyboard withheld
acceptfocus=false
acceptfocusrule=2
wmclass=frimble-colouring-pictures
wmclassmatch=1
RULES
  fi
  QT_LOGGING_CONF="$E2E_SCRATCH/kwin-logging.ini" kwin_start "$SCREEN_W" "$SCREEN_H"
  token=$(unique_id "kwin")
  log="$E2E_ARTEFACTS/program-kwin-${focus// /-}.err"
  # Both displays set, in a Wayland session: Qt picks Wayland by itself.
  start_with "program-kwin-${focus// /-}" WAYLAND_DISPLAY="$DESKTOP_WAYLAND" DISPLAY="$DESKTOP_X11" \
    XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client XDG_ACTIVATION_TOKEN="$token"
  DESKTOP_MODE=native  # read by desktop_window_facts
  desktop_wait_for_window "kwin-${focus// /-}" || { kwin_stop; return 1; }
  if surface=$(toplevel_surface "$log") &&
    wait_until 20 grep -qF "activate(\"$token\", $surface)" "$log"; then
    pass "$what: the program activated its main window's surface $surface with the token"
  else
    fail "$what: no activation of the main window's surface (${surface:-none}) with the token within 20 s; asked for: $(activations "$log" | xargs)"
  fi
  if [ "$focus" = "no keyboard" ]; then
    check "$what: KWin gave the window no keyboard" \
      "$what: KWin gave the window the keyboard all the same: this run checks a window without it" \
      lacks "wl_keyboard@[0-9]+\.enter\([0-9]+, ${surface:-none}," "$log"
  fi
  check "$what: the token was used once" "$what: activations asked for: $(activations "$log" | xargs)" \
    [ "$(activations "$log" | grep -c "^$token ")" -eq 1 ]
  # KWin did not hand out this token, so it refuses it; it was asked all the same, for this window.
  if wait_until 20 grep -qaE "provided token: +\"$token\"" "$KWIN_LOG"; then
    refused=$(grep -aE "provided token: +\"$token\"" "$KWIN_LOG" | head -n1)
    check "$what: KWin was asked to activate the program's window with the token" \
      "$what: KWin was asked with the token for another window: $refused" grep -qF "caption=\"$CAPTION\"" <<<"$refused"
  else
    fail "$what: KWin's log shows no activation request with the token"
  fi
  check_not_passed_on "$what" XDG_ACTIVATION_TOKEN
  end_quiet_program "$what" "$log"
  kwin_stop
}
check_under_kwin keyboard || true
check_under_kwin "no keyboard" || true

e2e_end
