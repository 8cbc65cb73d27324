#!/usr/bin/env bash
# One fault of the program's decoders, then a click on Next with every file of the collection changed
# meanwhile (so that the picture is decoded, not found kept): the picture shows all the same, from the
# decoders that lived through the fault or from fresh ones, and nothing of the fault stays behind.
#   stop-continue  the whole program stopped and continued (as Ctrl-Z and fg, or a debugger do): no
#                  decoder dies
#   idle-killed    the idle decoders killed, three times over
#   hung           the idle decoders stopped for good: they are ended, and fresh ones decode
#   spawner-killed the decoder spawner killed: it is reaped and replaced
#   no-spawner     no process can be started at all: one error box, and pictures again once there can
# Each show's time after the fault goes to the log; nothing here asserts a time.
#
# usage: decoder-faults.sh FAULT PATH-TO-frimble PATH-TO-SAMPLE-Data
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
fault=$1
e2e_begin "decoder-$fault"

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$2" "$app_dir/frimble"
cp -R "$3" "$app_dir/Data"

as_user=()
if [ "$fault" = no-spawner ] && [ "$(id -u)" -eq 0 ]; then
  # Root is never held to a process limit: the program runs as nobody, who is.
  chmod 755 "$E2E_SCRATCH"
  chown -R nobody "$app_dir"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
fi
# The program's own limit on processes (its own soft limit, which its user may lower and raise).
set_process_limit() { "${as_user[@]}" prlimit --pid "$APP_PID" "--nproc=$1:"; }

e2e_display 1024x768
start_program program.log "${as_user[@]}" "$app_dir/frimble"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$wid" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 20 ||
  fatal "the Next button never showed"
read -r pw ph px py <<<"$((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2))"

# Living processes named $2 whose parent is one of the pids in $1.
children_named() { ps -o pid=,stat=,comm= --ppid "$1" | awk -v name="$2" '$3 == name && $2 !~ /^Z/ { print $1 }' | sort; }
spawner() { children_named "$APP_PID" frimble-spawn | head -n 1; }
# The decoders, the program's children or its spawner's.
decoders() {
  local parents=$APP_PID forker
  forker=$(spawner)
  [ -z "$forker" ] || parents="$parents,$forker"
  children_named "$parents" frimble-decode
}
zombies() { ps -o pid=,stat= --ppid "$APP_PID" | awk '$2 ~ /^Z/ { print $1 }'; }
# Conditions to wait for (wait_until runs its command anew each time).
two_decoders() { [ "$(decoders | wc -l)" -eq 2 ]; }
a_spawner() { [ -n "$(spawner)" ]; }
no_zombie() { [ -z "$(zombies)" ]; }
program_stopped() { [ "$(ps -o stat= -p "$APP_PID" | cut -c1)" = T ]; }
no_error_box_left() { [ -z "$(error_boxes)" ]; }
# Both decoders running: the show's, and the read-ahead's.
wait_for_decoders() {
  wait_until 20 two_decoders || fatal "not both decoders ran: $(decoders | xargs)"
}
# Every picture file changed (its time), so that the next show must decode its picture.
change_files() { touch "$app_dir"/Data/*.rzz; }

# Clicks Next and waits for the panel to change; logs how long the show took. 1 when it never did.
next_shows() {
  local what=$1 started shown
  grab "$E2E_SCRATCH/shown.rgb"
  change_files
  started=$(date +%s.%N)
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  if wait_for_region_change "$E2E_SCRATCH/shown.rgb" "$E2E_SCRATCH/next.rgb" "$pw" "$ph" "$px" "$py"; then
    shown=$(date +%s.%N)
    echo "show time after $what: $(awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.2f s", b - a }')"
    pass "after $what, Next showed another picture"
  else
    save_png "$E2E_SCRATCH/next.rgb" "$E2E_ARTEFACTS/unchanged-after-$fault.png"
    fail "after $what, Next did not change the panel"
    return 1
  fi
}

no_error_box() {
  local windows
  windows=$(program_windows "^${CAPTION}\$" | wc -l)
  [ "$windows" -eq 1 ] && [ -z "$(error_boxes)" ] && pass "one window, no error box" ||
    fail "$windows windows named \"$CAPTION\" and error boxes $(error_boxes | xargs)"
}

# One decoded show first, so that the show's decoder runs as well as the read-ahead's.
next_shows "the start"

case $fault in
  stop-continue)
    wait_for_decoders
    before=$(decoders)
    group="$APP_PID $(spawner) $before"
    # SIGSTOP, as a debugger or a freeze stops it: a terminal's SIGTSTP would be dropped by the kernel
    # for a program whose process group has no shell to continue it, as under a test runner.
    # shellcheck disable=SC2086
    kill -STOP $group
    wait_until 10 program_stopped || fail "the program never stopped"
    sleep 1
    # shellcheck disable=SC2086
    kill -CONT $group
    next_shows "a stop and continue of the whole program"
    for pid in $before; do
      kill -0 "$pid" 2>/dev/null && pass "decoder $pid lived through the stop" || fail "decoder $pid died of the stop"
    done
    ;;
  idle-killed)
    for round in 1 2 3; do
      wait_for_decoders
      killed=$(decoders | xargs)
      # shellcheck disable=SC2086
      kill -KILL $killed
      next_shows "round $round: the idle decoders ($killed) killed"
    done
    ;;
  hung)
    wait_for_decoders
    stopped=$(decoders | xargs)
    # shellcheck disable=SC2086
    kill -STOP $stopped
    next_shows "the idle decoders ($stopped) stopped"
    for pid in $stopped; do
      wait_until 20 test ! -e "/proc/$pid" && pass "stopped decoder $pid was ended and reaped" ||
        fail "stopped decoder $pid is still there: $(ps -o stat= -p "$pid" || true)"
    done
    ;;
  spawner-killed)
    wait_for_decoders
    old=$(spawner)
    [ -n "$old" ] || fatal "the program has no decoder spawner"
    kill -KILL "$old"
    wait_until 20 test ! -e "/proc/$old" && pass "the killed spawner was reaped" ||
      fail "the killed spawner is still there: $(ps -o stat= -p "$old" || true)"
    wait_until 20 a_spawner && pass "a new spawner ($(spawner)) took its place" ||
      fail "no spawner took the killed one's place"
    # Every decoder it forks starts at its priority, and the show's must not start below the program's.
    [ "$(ps -o ni= -p "$(spawner)")" = "$(ps -o ni= -p "$APP_PID")" ] && pass "the new spawner runs at the program's priority" ||
      fail "the new spawner runs at nice $(ps -o ni= -p "$(spawner)"), the program at $(ps -o ni= -p "$APP_PID")"
    # shellcheck disable=SC2046
    kill -KILL $(decoders)
    next_shows "the spawner and then the decoders killed"
    ;;
  no-spawner)
    wait_for_decoders
    # No new process or thread for the program, its spawner or anything they start.
    soft=$("${as_user[@]}" prlimit --pid "$APP_PID" --nproc --noheadings --output=SOFT | xargs)
    set_process_limit 1
    # shellcheck disable=SC2046
    kill -KILL $(spawner) $(decoders)
    change_files
    started=$(date +%s.%N)
    click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
    if box=$(wait_for_error_box 20); then
      echo "error box time after no process could be started: $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f s", b - a }')"
      pass "with no process to be had, Next raised an error box"
      sleep 1
      boxes=$(error_boxes | wc -l)
      [ "$boxes" -eq 1 ] && pass "one error box" || fail "$boxes error boxes"
      screenshot "$E2E_ARTEFACTS/error-box.png"
      press_in "$box" Return
      wait_until 10 no_error_box_left || fail "the error box stayed"
    else
      screenshot "$E2E_ARTEFACTS/no-error-box.png"
      fail "with no process to be had, Next raised no error box"
    fi
    set_process_limit "$soft"
    next_shows "processes could be started again"
    ;;
  *) fatal "unknown fault: $fault" ;;
esac

no_error_box
# An ended decoder is reaped as soon as the program sees it end.
wait_until 10 no_zombie && pass "no zombie" || fail "zombies: $(zombies | xargs)"
spawner_left=$(spawner)
click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
wait_until 10 test -z "$spawner_left" -o ! -e "/proc/$spawner_left" && pass "no spawner outlived the program" ||
  fail "the decoder spawner outlived the program"
e2e_end
