# shellcheck shell=bash
# Shell helpers for a private X display: an Xvfb server on a free display number with the openbox
# window manager (it honours maximize and reports the work area), the program's window found by its
# caption, and screenshots. Sourced by scripts/run, the end-to-end tests and the benchmarks; it starts
# nothing by itself and never touches a display it did not start.
#
#   display_start [WIDTHxHEIGHT]   starts Xvfb + openbox, exports DISPLAY; sets DISPLAY_XVFB_PID, DISPLAY_WM_PID
#   display_stop                   stops both by pid (safe to call twice, and from an EXIT trap)
#   stop_pid PID [NAME]            ends one process we started: TERM, then KILL if it lingers
#   wait_for_window PID TITLE SECS prints the id of PID's visible window named exactly TITLE
#   screenshot FILE                saves the whole screen as PNG

DISPLAY_XVFB_PID=""
DISPLAY_WM_PID=""
DISPLAY_TMP=""

# Ends one process that this shell started and reaps it; returns at once when it has already ended.
stop_pid() {
  local pid=$1 name=${2:-process} i
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "display: $name ($pid) ignored TERM, killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

display_start() {
  local size=${1:-1024x768} i
  DISPLAY_TMP=$(mktemp -d "${TMPDIR:-/tmp}/frimble-display.XXXXXX")

  # Xvfb picks the first free display number itself and writes it to the descriptor once it accepts
  # connections, so parallel runs never race for a number.
  local numfile="$DISPLAY_TMP/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$numfile" >"$DISPLAY_TMP/xvfb.log" 2>&1 &
  DISPLAY_XVFB_PID=$!
  for ((i = 0; i < 200; i++)); do
    if grep -q '^[0-9][0-9]*$' "$numfile" 2>/dev/null; then break; fi
    if ! kill -0 "$DISPLAY_XVFB_PID" 2>/dev/null; then
      echo "display: Xvfb ended at start:" >&2; cat "$DISPLAY_TMP/xvfb.log" >&2
      DISPLAY_XVFB_PID=""; return 1
    fi
    sleep 0.05
  done
  if ! grep -q '^[0-9][0-9]*$' "$numfile" 2>/dev/null; then
    echo "display: Xvfb gave no display number" >&2; return 1
  fi
  DISPLAY=":$(head -n1 "$numfile")"
  export DISPLAY

  # openbox with its stock configuration and no session manager; it is ready once it has claimed
  # the screen and published the work area.
  openbox --sm-disable >"$DISPLAY_TMP/openbox.log" 2>&1 &
  DISPLAY_WM_PID=$!
  for ((i = 0; i < 200; i++)); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
       xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; then
      return 0
    fi
    if ! kill -0 "$DISPLAY_WM_PID" 2>/dev/null; then
      echo "display: openbox ended at start:" >&2; cat "$DISPLAY_TMP/openbox.log" >&2
      DISPLAY_WM_PID=""; return 1
    fi
    sleep 0.05
  done
  echo "display: openbox did not come up on $DISPLAY" >&2
  return 1
}

display_stop() {
  stop_pid "$DISPLAY_WM_PID" openbox
  DISPLAY_WM_PID=""
  stop_pid "$DISPLAY_XVFB_PID" Xvfb
  DISPLAY_XVFB_PID=""
  if [ -n "$DISPLAY_TMP" ]; then rm -rf "$DISPLAY_TMP"; DISPLAY_TMP=""; fi
}

# Waits until the process PID shows a visible window whose name is exactly TITLE and prints its id.
# Fails after SECS seconds, or at once when the process has ended.
wait_for_window() {
  local pid=$1 title=$2 secs=$3 ids deadline
  deadline=$((SECONDS + secs))
  while ((SECONDS <= deadline)); do
    ids=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null || true)
    if [ -n "$ids" ]; then
      printf '%s\n' "$ids"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "display: process $pid ended before showing \"$title\"" >&2; return 1; }
    sleep 0.05
  done
  echo "display: no window \"$title\" of process $pid within ${secs}s" >&2
  return 1
}

screenshot() {
  /usr/bin/import -window root "$1"
}
