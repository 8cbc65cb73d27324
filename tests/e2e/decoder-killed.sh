#!/usr/bin/env bash
# The program's decoder processes killed while the user steps through the sample collection: before
# a click on Next (the next picture shows, from a fresh decoder) and right after one (the decode under
# way fails at worst: the picture on show stays, and the next click shows a picture again). The window
# never shows an error box, Exit ends the program with status 0, and no decoder outlives it.
#
# usage: decoder-killed.sh PATH-TO-frimble PATH-TO-SAMPLE-Data
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin decoder-killed

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
cp -R "$2" "$app_dir/Data"

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$wid" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 20 ||
  fatal "the Next button never showed"

# The program's children: its decoder spawner and the decoders the spawner forked for it.
spawner=$(pgrep -P "$APP_PID" -x frimble-spawn | head -n 1) || fatal "the program has no decoder spawner"
decoders() { pgrep -P "$APP_PID" -x frimble-decode || true; }
kill_decoders() {
  local pid killed=0
  for pid in $(decoders); do kill -KILL "$pid" 2>/dev/null && killed=$((killed + 1)); done
  echo "$killed"
}

read -r pw ph px py <<<"$((PANEL_W - 4)) $((PANEL_H - 4)) $((WIN_X + PANEL_L + 2)) $((WIN_Y + PANEL_T + 2))"

grab "$E2E_SCRATCH/shown.rgb"
killed_total=0
for round in 1 2 3; do
  # Killed before the click: the next picture shows all the same. The read-ahead of the neighbours
  # starts decoders again after the last round's kills; they are given a moment to be there.
  for _ in $(seq 50); do [ -n "$(decoders)" ] && break; sleep 0.1; done
  killed=$(kill_decoders)
  killed_total=$((killed_total + killed))
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  if wait_for_region_change "$E2E_SCRATCH/shown.rgb" "$E2E_SCRATCH/next.rgb" "$pw" "$ph" "$px" "$py"; then
    pass "round $round: $killed decoder(s) killed, then Next showed another picture"
  else
    save_png "$E2E_SCRATCH/next.rgb" "$E2E_ARTEFACTS/round-$round-unchanged.png"
    fail "round $round: after $killed decoder(s) were killed, Next did not change the panel"
  fi
  cp "$E2E_SCRATCH/next.rgb" "$E2E_SCRATCH/shown.rgb"

  # Killed right after the click, while the picture (or its neighbour) is being decoded.
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  killed=$(kill_decoders)
  killed_total=$((killed_total + killed))
  sleep 0.5  # whichever way the race went, the window has settled by now; the next round checks it
  grab "$E2E_SCRATCH/shown.rgb"
done
save_png "$E2E_SCRATCH/shown.rgb" "$E2E_ARTEFACTS/last.png"
((killed_total > 0)) && pass "$killed_total decoder(s) were killed in all" || fail "no decoder was ever running to kill"

windows=$(program_windows "^${CAPTION}\$" | wc -l)
[ "$windows" -eq 1 ] && [ -z "$(error_boxes)" ] && pass "one window, no error box" ||
  fail "$windows windows named \"$CAPTION\" and error boxes $(error_boxes | xargs)"
click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1

deadline=$((SECONDS + 10))
while { kill -0 "$spawner" 2>/dev/null || [ -n "$(decoders)" ]; } && ((SECONDS <= deadline)); do sleep 0.1; done
kill -0 "$spawner" 2>/dev/null && fail "the decoder spawner outlived the program" || pass "no decoder outlived the program"

e2e_end
