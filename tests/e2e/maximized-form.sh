#!/usr/bin/env bash
# A form shown maximized runs its resize handler for the size it ends up with, not for its design size
# on the way there: with a window manager, the first size reported is the maximized one; without one,
# the design size is still reported, once, after a short wait.
#
# usage: maximized-form.sh PATH-TO-e2e_maximized_form
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin maximized-form

program=$1
title="Frimble Maximized Form"

# Prints the sizes the handler ran for, one a line, once the program has had time past its wait.
reported_sizes() {
  sleep 2.5
  sed -n 's/^resize //p' "$E2E_ARTEFACTS/$1"
}

e2e_display 1024x768

start_program with-wm.log "$program"
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the window \"$title\" did not show"
wait_for_maximized "$wid" 30 || fatal "the window manager did not maximize the window"
client_geometry "$wid"
sizes=$(reported_sizes with-wm.log)
if [ "$sizes" = "${CW}x${CH}" ]; then
  pass "with a window manager the handler ran once, for the maximized ${CW}x${CH}"
else
  fail "with a window manager the handler ran for [$(echo $sizes)], expected only ${CW}x${CH}"
fi
stop_pid "$APP_PID" program
forget_pid "$APP_PID"

# Nobody to maximize the window now: it stays at its design size, and the form must say so.
stop_pid "$DISPLAY_WM_PID" openbox
DISPLAY_WM_PID=""
start_program without-wm.log "$program"
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the window \"$title\" did not show without a window manager"
sizes=$(reported_sizes without-wm.log)
client_geometry "$wid"
if [ "$sizes" = "640x480" ] && [ "$CW" -eq 640 ] && [ "$CH" -eq 480 ]; then
  pass "without a window manager the handler ran once, for the design size 640x480"
else
  fail "without a window manager the handler ran for [$(echo $sizes)] at a client area of ${CW}x${CH}, expected 640x480"
fi

e2e_end
