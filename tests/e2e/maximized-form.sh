#!/usr/bin/env bash
# A form's first frame is laid out for the size its window has when it comes on screen, with nothing
# to wait for: with a window manager that maximizes it as it maps, the handler's first and only size is
# the maximized one, before the first frame; without a window manager the design size at once. Its
# outer sizes include the window manager's frame: a form shown normal is 640 x 571 frame and all, and
# its smallest client area is 640 x 480 less the frame.
#
# usage: maximized-form.sh PATH-TO-e2e_maximized_form
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin maximized-form

program=$1
title="Frimble Maximized Form"

# Waits until the program's log LOG has its first frame line; prints the handler's sizes, one a line.
first_frame_sizes() {
  local log="$E2E_ARTEFACTS/$1" deadline=$((SECONDS + 30))
  until grep -q '^first frame ' "$log"; do
    ((SECONDS <= deadline)) || { echo "no first frame"; return; }
    sleep 0.1
  done
  sed -n 's/^resize //p; s/^first frame \(.*\)/frame \1/p' "$log"
}

e2e_display 1024x768

start_program with-wm.log "$program"
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the window \"$title\" did not show"
wait_for_maximized "$wid" 30 || fatal "the window manager did not maximize the window"
sizes=$(first_frame_sizes with-wm.log)
if [ "$sizes" = "$(printf '%s\n' "${CW}x${CH}" "frame ${CW}x${CH}")" ]; then
  pass "with a window manager the handler ran once, for the maximized ${CW}x${CH}, before the first frame"
else
  fail "with a window manager the handler and the first frame went [$(echo $sizes)], expected ${CW}x${CH} then the frame at it"
fi
# Restored (a double click on openbox's title bar), the window goes back to its outer design size.
read -r fl fr ft fb <<<"$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')"
xdotool mousemove $((WIN_X + CW / 2)) $((WIN_Y - ft / 2)) click --repeat 2 --delay 80 1
deadline=$((SECONDS + 20))
while client_geometry "$wid"; [ "$CW" -gt 640 ] && ((SECONDS <= deadline)); do sleep 0.1; done
read -r fl fr ft fb <<<"$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')"
((CW + fl + fr == 640 && CH + ft + fb == 571)) &&
  pass "restored, the window is 640x571 with its frame (client ${CW}x${CH})" ||
  fail "restored, the client ${CW}x${CH} with the frame $fl $fr $ft $fb is $((CW + fl + fr))x$((CH + ft + fb)), expected 640x571"
deadline=$((SECONDS + 10))
until [ "$(sed -n 's/^resize //p' "$E2E_ARTEFACTS/with-wm.log" | tail -n1)" = "${CW}x${CH}" ] || ((SECONDS > deadline)); do
  sleep 0.1
done
[ "$(sed -n 's/^resize //p' "$E2E_ARTEFACTS/with-wm.log" | tail -n1)" = "${CW}x${CH}" ] &&
  pass "and the handler ran for the restored ${CW}x${CH}" ||
  fail "the handler's last size is $(sed -n 's/^resize //p' "$E2E_ARTEFACTS/with-wm.log" | tail -n1), the restored client ${CW}x${CH}"
stop_pid "$APP_PID" program
forget_pid "$APP_PID"

start_program normal.log "$program" normal
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the normal window did not show"
deadline=$((SECONDS + 30))
extents=""
while [ -z "$extents" ] && ((SECONDS <= deadline)); do
  extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
  sleep 0.1
done
read -r fl fr ft fb <<<"$extents"
client_geometry "$wid"
((fl + fr > 0 && ft + fb > 0)) || fail "openbox gave the window no frame: [$extents]"
if ((CW + fl + fr == 640 && CH + ft + fb == 571)); then
  pass "shown normal, the window is 640x571 with its frame (client ${CW}x${CH}, frame $fl $fr $ft $fb)"
else
  fail "shown normal, the client ${CW}x${CH} with the frame $fl $fr $ft $fb is $((CW + fl + fr))x$((CH + ft + fb)), expected 640x571"
fi
min=$(xprop -id "$wid" WM_NORMAL_HINTS | sed -n 's/.*minimum size: *\([0-9]*\) by \([0-9]*\).*/\1x\2/p')
[ "$min" = "$((640 - fl - fr))x$((480 - ft - fb))" ] &&
  pass "its smallest client area is $min, 640x480 with the frame" ||
  fail "its smallest client area is '$min', expected $((640 - fl - fr))x$((480 - ft - fb))"
sizes=$(first_frame_sizes normal.log)
[ "$sizes" = "$(printf '%s\n' "${CW}x${CH}" "frame ${CW}x${CH}")" ] &&
  pass "the handler ran for ${CW}x${CH} before the first frame" ||
  fail "shown normal the handler and the first frame went [$(echo $sizes)], expected ${CW}x${CH} then the frame"
stop_pid "$APP_PID" program
forget_pid "$APP_PID"

# Nobody to maximize the window now: it stays at its design size, and the form lays out for it at once.
stop_pid "$DISPLAY_WM_PID" openbox
DISPLAY_WM_PID=""
start_program without-wm.log "$program"
wid=$(wait_for_window "$APP_PID" "$title" 30) || fatal "the window \"$title\" did not show without a window manager"
sizes=$(first_frame_sizes without-wm.log)
client_geometry "$wid"
if [ "$sizes" = "$(printf '%s\n' 640x571 "frame 640x571")" ] && [ "$CW" -eq 640 ] && [ "$CH" -eq 571 ]; then
  pass "without a window manager the handler ran once, for the design size 640x571, before the first frame"
else
  fail "without a window manager the handler and the first frame went [$(echo $sizes)] at a client area of ${CW}x${CH}, expected 640x571 then the frame"
fi
# The wait that was: a layout a second after the window came on screen.
sleep 1.5
[ "$(sed -n 's/^resize //p' "$E2E_ARTEFACTS/without-wm.log" | wc -l)" -eq 1 ] &&
  pass "and no second layout follows" || fail "a second layout followed: $(sed -n 's/^resize //p' "$E2E_ARTEFACTS/without-wm.log" | xargs)"

e2e_end
