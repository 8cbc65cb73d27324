#!/usr/bin/env bash
# Printing from the program as a user does, through a real CUPS queue of a private cupsd: on a copy
# of the sample collection, a click on "Print this one!" opens the print dialog; Return prints, and
# the job arrives as a one-page PDF in the orientation of the picture with the picture enlarged,
# centred and wholly on the page; Escape sends no job; a queue removed while the dialog is open
# brings up the error box and the program goes on; so does a copy of the program without its printing
# module, whose error box names it. Stopping cupsd by its pid leaves nothing running.
#
# usage: print-program.sh PATH-TO-frimble PATH-TO-SAMPLE-Data
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
harness="$here/../cups/cups-harness.sh"
e2e_begin printing

sample=$2
[ -f "$sample/Splashscreen.rzz" ] || fatal "no sample collection with a Splashscreen.rzz in $sample"

# The scheduler's folder lies outside the scratch folder: filters run as lp when cupsd runs as root,
# and the scratch folder is open to its owner alone.
cups_dir=$(mktemp -d "${TMPDIR:-/tmp}/frimble-cups.XXXXXX")
stop_cups() { "$harness" stop "$cups_dir" || true; rm -rf "$cups_dir"; }
# errexit is off in here so that a failing status reaches e2e_cleanup, which exits with it.
trap 'status=$?; set +e; stop_cups; (exit $status); e2e_cleanup' EXIT

queue=frimble
"$harness" start "$cups_dir" $$
"$harness" add-queue "$cups_dir" "$queue" --default
CUPS_SERVER=$("$harness" server "$cups_dir")
export CUPS_SERVER
cupsd_pid=$(cat "$cups_dir/cupsd.pid")
job="$cups_dir/jobs/$queue.pdf"
names="$cups_dir/notes/job-names"

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
copy_program "$1" "$app_dir"
cp -R "$sample" "$app_dir/Data"
read -r splash_w splash_h <<<"$(concealed_picture_size "$app_dir/Data/Splashscreen.rzz")"

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$WID" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
if ! wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + PRINT_L + 5)) $((WIN_Y + PRINT_T + 20)) "$FACE_RGB" 60; then
  save_png "$E2E_SCRATCH/start.rgb" "$E2E_ARTEFACTS/start.png"
  fatal "the Print button never painted at ($((WIN_X + PRINT_L + 5)),$((WIN_Y + PRINT_T + 20))): $(pixel_at \
    $((WIN_X + PRINT_L + 5)) $((WIN_Y + PRINT_T + 20))) (screenshot start.png)"
fi

# --- helpers -----------------------------------------------------------------------------------------

# Clicks Print and waits up to 20 s for the print dialog; sets DIALOG.
open_print_dialog() {
  local deadline=$((SECONDS + 20))
  click_control "$PRINT_L" "$PRINT_T" "$PRINT_W" "$PRINT_H"
  while :; do
    DIALOG=$(program_windows '^Print' | head -n1)
    [ -n "$DIALOG" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || fatal "the program ended after the click on Print"
    ((SECONDS <= deadline)) || return 1
    sleep 0.05
  done
}

# Waits up to SECS until window WID has gone.
wait_until_closed() {
  local wid=$1 secs=$2 deadline
  deadline=$((SECONDS + secs))
  while xwininfo -id "$wid" 2>/dev/null | grep -q 'IsViewable'; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.05
  done
}

# Prints "w h x y", in device pixels of the printable page PW x PH, of where the picture of natural
# size W x H must print: enlarged by 10 % a pass (a tiny one by a pixel at least) while both sides are
# below the page less 400, shrunk back onto the page with its proportions should it overshoot, centred.
print_target() {
  awk -v a="$1" -v b="$2" -v pw="$3" -v ph="$4" 'BEGIN {
    tiny = a < 10 && b < 10
    while (a < pw - 400 && b < ph - 400) {
      na = int(a * 1.1); nb = int(b * 1.1)
      if (tiny && na < a + 1) na = a + 1
      if (tiny && nb < b + 1) nb = b + 1
      a = na; b = nb
    }
    if (a > pw || b > ph) {
      if (a * ph >= b * pw) { b = int(b * pw / a); a = pw } else { a = int(a * ph / b); b = ph }
      if (a < 1) a = 1
      if (b < 1) b = 1
    }
    print a, b, int(pw / 2) - int(a / 2), int(ph / 2) - int(b / 2)
  }'
}

# Prints the box "w h x y" of the dark pixels (luminance below one half) of picture FILE, or
# "0 0 0 0" when it has none. Its corners must be light.
image_dark_box() {
  local box
  box=$("$IM_CONVERT" "$1[0]" -colorspace gray -threshold 50% -negate -bordercolor black -border 1 \
    -format '%@' info: 2>/dev/null)
  # %@ is the box of the non-black pixels; the border keeps it defined when there are none.
  if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 0)); then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $((BASH_REMATCH[3] - 1)) $((BASH_REMATCH[4] - 1))"
  else
    echo "0 0 0 0"
  fi
}

job_count() {
  if [ -f "$names" ]; then wc -l <"$names"; else echo 0; fi
}

# --- Return prints one page with the picture in place --------------------------------------------

open_print_dialog || fatal "no print dialog opened after the click on Print"
pass "the click on Print opened the print dialog"
press_in "$DIALOG" Return
deadline=$((SECONDS + 20))
until [ -s "$job" ] || ((SECONDS > deadline)); do sleep 0.05; done
"$harness" wait-idle "$cups_dir"
[ -s "$job" ] || fatal "no job arrived at the queue after Return"
cp "$job" "$E2E_ARTEFACTS/job.pdf"

pages=$(pdfinfo "$job" | sed -n 's/^Pages: *//p')
read -r page_wpt page_hpt <<<"$(pdfinfo "$job" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')"
[ "$pages" = 1 ] && pass "the job is one page" || fail "the job has $pages pages"
[ "$(job_count)" = 1 ] && [ -z "$(head -n1 "$names")" ] && pass "one job, with an empty name" ||
  fail "the queue saw $(job_count) job(s) named: $(xargs <"$names")"
if { ((splash_w > splash_h)) && awk -v w="$page_wpt" -v h="$page_hpt" 'BEGIN { exit !(w > h) }'; } ||
   { ((splash_w <= splash_h)) && awk -v w="$page_wpt" -v h="$page_hpt" 'BEGIN { exit !(w <= h) }'; }; then
  pass "the ${splash_w}x${splash_h} picture prints on a ${page_wpt}x${page_hpt} pt page"
else
  fail "the ${splash_w}x${splash_h} picture printed on a ${page_wpt}x${page_hpt} pt page, wrong orientation"
fi

# The queue's sheet is printable to its edges: the printable page is the sheet at 1200 dpi.
dpi=100
pw=$(awk -v p="$page_wpt" 'BEGIN { printf "%d", p * 1200 / 72 + 0.5 }')
ph=$(awk -v p="$page_hpt" 'BEGIN { printf "%d", p * 1200 / 72 + 0.5 }')
read -r tw th tx ty <<<"$(print_target "$splash_w" "$splash_h" "$pw" "$ph")"
scale() { awk -v v="$1" -v d="$dpi" 'BEGIN { printf "%d", v * d / 1200 + 0.5 }'; }
# A device-pixel box "w h x y" brought to the raster.
on_raster() {
  local w=$1 h=$2 x=$3 y=$4
  echo "$(($(scale $((x + w))) - $(scale "$x"))) $(($(scale $((y + h))) - $(scale "$y"))) $(scale "$x") $(scale "$y")"
}
target=$(on_raster "$tw" "$th" "$tx" "$ty")
# The picture's own lines, from a revealed copy, carried into the target by the same stretch.
toggle_concealment "$app_dir/Data/Splashscreen.rzz" "$E2E_SCRATCH/splash-revealed"
read -r lw lh lx ly <<<"$(image_dark_box "$E2E_SCRATCH/splash-revealed")"
((lw > 0)) || fatal "the splash picture has no dark lines to look for"
l=$((tx + lx * tw / splash_w)) r=$((tx + (lx + lw) * tw / splash_w))
t=$((ty + ly * th / splash_h)) b=$((ty + (ly + lh) * th / splash_h))
lines_want=$(on_raster $((r - l)) $((b - t)) "$l" "$t")

pdftoppm -gray -singlefile -r "$dpi" "$job" "$E2E_SCRATCH/job"
"$IM_CONVERT" "$E2E_SCRATCH/job.pgm" "$E2E_ARTEFACTS/job.png"
read -r rw rh <<<"$("$IM_IDENTIFY" -format '%w %h' "$E2E_ARTEFACTS/job.png")"
box=$(image_dark_box "$E2E_ARTEFACTS/job.png")
read -r bw bh bx by <<<"$target"
box_inside "$box" "$((bw + 2)) $((bh + 2)) $((bx - 1)) $((by - 1))" &&
  pass "the picture's lines ($box) lie inside the computed rectangle $target on the ${rw}x${rh} page" ||
  fail "the picture's lines span $box, outside the computed rectangle $target (w h x y at $dpi dpi)"
box_matches "$box" "$lines_want" 2 && pass "they sit where the stretched picture puts them ($lines_want)" ||
  fail "the picture's lines span $box, the stretched picture puts them at $lines_want"
# White all around: outside the picture's place (a pixel of slack) nothing is darker than 250.
darkest=$("$IM_CONVERT" "$E2E_ARTEFACTS/job.png" -fill white \
  -draw "rectangle $((bx - 1)),$((by - 1)) $((bx + bw)),$((by + bh))" -format '%[fx:int(255*minima)]' info:)
((darkest >= 250)) && pass "the page is white around the picture (darkest $darkest)" ||
  fail "the page outside the picture goes down to $darkest"

# --- Escape sends no job -----------------------------------------------------------------------------

open_print_dialog || fatal "no print dialog opened after the second click on Print"
press_in "$DIALOG" Escape
wait_until_closed "$DIALOG" 20 || fail "the print dialog stays open after Escape"
"$harness" wait-idle "$cups_dir"
[ "$(job_count)" = 1 ] && pass "Escape sent no job" || fail "after Escape the queue saw $(job_count) jobs"

# --- the queue goes while the dialog is open: the error box, and the program goes on ----------------

open_print_dialog || fatal "no print dialog opened after the third click on Print"
"$harness" remove-queue "$cups_dir" "$queue"
press_in "$DIALOG" Return
box_wid=$(wait_for_error_box 20) || true
if [ -n "$box_wid" ]; then
  grab "$E2E_SCRATCH/error-box.rgb"
  save_png "$E2E_SCRATCH/error-box.rgb" "$E2E_ARTEFACTS/error-box.png"
  pass "with the queue gone an error box showed (screenshot error-box.png)"
  press_in "$box_wid" Return
  wait_until_closed "$box_wid" 20 || fail "the error box stays open after Return"
else
  fail "with the queue gone no error box showed"
fi
[ "$(job_count)" = 1 ] && pass "no job went anywhere" || fail "the queue saw $(job_count) jobs"
kill -0 "$APP_PID" 2>/dev/null && pass "the program goes on after the error" || fatal "the program ended after the error"

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1

# --- a copy without its printing module: the error box names it, and the program goes on --------------

bare_dir="$E2E_SCRATCH/bare"
mkdir -p "$bare_dir"
cp "$app_dir/frimble" "$bare_dir/frimble"
cp -R "$app_dir/Data" "$bare_dir/Data"
start_program bare.log "$bare_dir/frimble"
WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed for the copy without its module"
wait_for_maximized "$WID" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
wait_for_colour "$E2E_SCRATCH/bare.rgb" $((WIN_X + PRINT_L + 5)) $((WIN_Y + PRINT_T + 20)) "$FACE_RGB" 60 ||
  fatal "the Print button never painted in the copy without its module"
click_control "$PRINT_L" "$PRINT_T" "$PRINT_W" "$PRINT_H"
box_wid=$(wait_for_error_box 20) || true
if [ -n "$box_wid" ]; then
  grab "$E2E_SCRATCH/no-module.rgb"
  save_png "$E2E_SCRATCH/no-module.rgb" "$E2E_ARTEFACTS/no-module.png"
  pass "without the printing module Print brought up an error box (screenshot no-module.png)"
  [ -z "$(program_windows '^Print')" ] && pass "and no print dialog" || fail "a print dialog opened without the module"
  press_in "$box_wid" Return
  wait_until_closed "$box_wid" 20 || fail "the error box stays open after Return"
else
  fail "without the printing module Print brought up no error box"
fi
kill -0 "$APP_PID" 2>/dev/null && pass "the program goes on without its printing module" ||
  fatal "the program ended after Print without its printing module"
click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1

# --- cupsd stopped by its pid: nothing is left running -------------------------------------------------

watcher_pid=$(cat "$cups_dir/watcher.pid")
"$harness" stop "$cups_dir"
alive() { kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
if alive "$cupsd_pid" || alive "$watcher_pid"; then
  fail "after the stop cupsd ($cupsd_pid) or its watcher ($watcher_pid) still runs"
else
  pass "cupsd ($cupsd_pid) and its watcher have ended"
fi

e2e_end
