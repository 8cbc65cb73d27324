#!/usr/bin/env bash
# Printing from the program as a user at home does: a private cupsd whose only queue is a driverless
# IPP Everywhere printer taking PWG raster (ippeveprinter on loopback, defaulting to US Letter, no
# default queue set). Return in the print dialog prints the picture whole on a Letter sheet, inside the
# printable area and nearly filling it; a queue that refuses jobs brings up the error box with CUPS's
# reason and sends nothing; with no queue left the error box comes and no dialog opens, nothing is
# written anywhere.
#
# usage: print-home-printer.sh PATH-TO-frimble PATH-TO-pwg_to_pgm
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
harness="$here/../cups/cups-harness.sh"
pwg_to_pgm=$2
e2e_begin printing-home-printer

cups_dir=$(mktemp -d "${TMPDIR:-/tmp}/frimble-cups.XXXXXX")
stop_cups() { "$harness" stop "$cups_dir" || true; rm -rf "$cups_dir"; }
trap 'status=$?; set +e; stop_cups; (exit $status); e2e_cleanup' EXIT

queue=home
"$harness" start "$cups_dir" $$
"$harness" add-ipp-queue "$cups_dir" "$queue" raster
CUPS_SERVER=$("$harness" server "$cups_dir")
export CUPS_SERVER
# A home of its own: Qt's "Print to File" would write print.pdf there.
export HOME="$E2E_SCRATCH/home"
mkdir -p "$HOME"

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
copy_program "$1" "$app_dir"
make_fixture_data "$app_dir/Data"
read -r splash_w splash_h <<<"$(concealed_picture_size "$app_dir/Data/Splashscreen.rzz")"

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$WID" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + PRINT_L + 5)) $((WIN_Y + PRINT_T + 20)) "$FACE_RGB" 60 ||
  fatal "the Print button never painted"

# Clicks Print and waits up to SECS for a window named NAME (a regular expression) other than the
# main window; sets FOUND, empty when none came.
click_print_and_wait_for() {
  local name=$1 secs=$2 deadline
  deadline=$((SECONDS + secs))
  click_control "$PRINT_L" "$PRINT_T" "$PRINT_W" "$PRINT_H"
  FOUND=""
  while [ -z "$FOUND" ] && ((SECONDS <= deadline)); do
    FOUND=$(program_windows "$name" | grep -vx "$WID" | head -n1 || true)
    sleep 0.05
  done
}

documents() { find "$cups_dir/ipp/$queue" -type f | wc -l; }

# --- Return prints the whole picture on the queue's Letter sheet --------------------------------

click_print_and_wait_for '^Print' 20
[ -n "$FOUND" ] || fatal "no print dialog opened after the click on Print"
press_in "$FOUND" Return
deadline=$((SECONDS + 60))
until [ "$(documents)" -ge 1 ] || ((SECONDS > deadline)); do sleep 0.1; done
"$harness" wait-idle "$cups_dir"
document=$(find "$cups_dir/ipp/$queue" -type f | head -n1)
[ -n "$document" ] || fatal "the printer received nothing after Return"
read -r sheet_wpt sheet_hpt dpi <<<"$("$pwg_to_pgm" "$document" "$E2E_SCRATCH/sheet.pgm")"
# At a quarter of the resolution, for ImageMagick and for a look afterwards.
"$IM_CONVERT" "$E2E_SCRATCH/sheet.pgm" -filter box -resize 25% "$E2E_ARTEFACTS/sheet.png"
[ "$sheet_wpt $sheet_hpt" = "612 792" ] && pass "the job is on the queue's US Letter sheet" ||
  fail "the job is on a ${sheet_wpt}x${sheet_hpt} pt sheet, not US Letter"

read -r sw sh <<<"$("$IM_IDENTIFY" -format '%w %h' "$E2E_ARTEFACTS/sheet.png")"
read -r bw bh bx by <<<"$(SCREEN_W=$sw SCREEN_H=$sh dark_box "$E2E_ARTEFACTS/sheet.png" "$sw" "$sh" 0 0)"
((bw > 0)) || fatal "the sheet is blank (sheet.png)"
# The printable area from the queue's PPD, in points: left bottom right top.
read -r al ab ar at <<<"$(sed -n 's/^\*ImageableArea Letter[^"]*"\([0-9.]*\) \([0-9.]*\) \([0-9.]*\) \([0-9.]*\)".*/\1 \2 \3 \4/p' \
  "$cups_dir/ppd/$queue.ppd")"
px() { awk -v v="$1" -v d="$dpi" 'BEGIN { printf "%d", v * d / 72 / 4 }'; }
area="$(($(px "$ar") - $(px "$al"))) $(($(px "$at") - $(px "$ab"))) $(px "$al") $(($(px 792) - $(px "$at")))"
box_inside "$bw $bh $bx $by" "$((${area%% *} + 2)) $(echo "$area" | awk '{print $2 + 2, $3 - 1, $4 - 1}')" &&
  pass "the picture ($bw $bh $bx $by) lies inside the printable area ($area)" ||
  fail "the picture ($bw $bh $bx $by) is not inside the printable area ($area)"
((bx > 0 && by > 0 && bx + bw < sw && by + bh < sh)) && pass "nothing dark on the sheet's edges" ||
  fail "the picture reaches the sheet's edge"
read -r aw ah _ <<<"$area"
awk -v bw="$bw" -v bh="$bh" -v aw="$aw" -v ah="$ah" 'BEGIN { f = bw / aw; if (bh / ah > f) f = bh / ah; exit !(f >= 0.85) }' &&
  pass "the picture fills at least 85 % of the printable area on its limiting side" ||
  fail "the picture ($bw x $bh) fills less than 85 % of the printable area ($aw x $ah)"
if ((splash_h > splash_w)) && ((bh > bw)); then pass "the ${splash_w}x${splash_h} picture prints upright"
else fail "the ${splash_w}x${splash_h} picture printed ${bw}x${bh}"; fi

# --- a queue that refuses jobs: the error box with CUPS's reason, nothing sent -------------------

CUPS_SERVER="$CUPS_SERVER" cupsreject -r "out of paper" "$queue"
click_print_and_wait_for '^Print' 20
[ -n "$FOUND" ] || fatal "no print dialog opened on the refusing queue"
press_in "$FOUND" Return
box_wid=$(wait_for_error_box 20) || true
if [ -n "$box_wid" ]; then
  grab "$E2E_SCRATCH/refused.rgb"
  save_png "$E2E_SCRATCH/refused.rgb" "$E2E_ARTEFACTS/refused.png"
  pass "the refusing queue brought up the error box (refused.png)"
  press_in "$box_wid" Return
else
  fail "the refusing queue brought up no error box"
fi
"$harness" wait-idle "$cups_dir"
[ "$(documents)" = 1 ] && pass "the refusing queue got no job" || fail "the printer received $(documents) documents"
CUPS_SERVER="$CUPS_SERVER" cupsaccept "$queue"

# --- no printer at all: the error box, no dialog, nothing written --------------------------------

"$harness" remove-queue "$cups_dir" "$queue"
click_print_and_wait_for "^(Error|Print)\$" 20
if [ -n "$FOUND" ] && [ "$(net_wm_name "$FOUND")" = "$ERROR_BOX_TITLE" ]; then
  grab "$E2E_SCRATCH/no-printer.rgb"
  save_png "$E2E_SCRATCH/no-printer.rgb" "$E2E_ARTEFACTS/no-printer.png"
  pass "with no printer the error box showed (no-printer.png)"
  [ -z "$(program_windows '^Print$')" ] && pass "and no print dialog" || fail "a print dialog opened too"
  press_in "$FOUND" Return
else
  fail "with no printer the click on Print opened ${FOUND:+a window named $(xdotool getwindowname "$FOUND")}${FOUND:-nothing}"
fi
[ -z "$(find "$HOME" "$app_dir" -name '*.pdf')" ] && pass "no file was written" || fail "files were written: $(find "$HOME" "$app_dir" -name '*.pdf')"
kill -0 "$APP_PID" 2>/dev/null && pass "the program goes on" || fatal "the program ended"

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
e2e_end
