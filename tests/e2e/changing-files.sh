#!/usr/bin/env bash
# The program clicked through its collection while another process changes the files under it:
# renames over them, overwrites them in place with their times set back, cuts them short. Once the
# changes stop, one pass of Next must show every picture as its file now is. The pictures are flat
# greys, each version of each file its own level, so the middle of the panel tells which version of
# which file is on show.
#
# usage: changing-files.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin changing-files
changer_pid=""
trap 'status=$?; set +e; [ -n "$changer_pid" ] && kill "$changer_pid" 2>/dev/null && wait "$changer_pid"; (exit $status); e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
versions="$E2E_SCRATCH/versions"
mkdir -p "$app_dir/Data" "$versions"
cp "$1" "$app_dir/frimble"

# A concealed flat grey picture of LEVEL, W x H, into FILE.
grey_picture() {
  "$IM_CONVERT" -size "${2}x${3}" "xc:gray($1)" -type Grayscale -depth 8 "$versions/raw.png"
  toggle_concealment "$versions/raw.png" "$4"
}

pictures=8
splash_level=240
grey_picture "$splash_level" 320 240 "$app_dir/Data/Splashscreen.rzz"
# The versions the changer writes meanwhile (levels 10 to 100) and the last one of each file (130 on).
for level in 10 20 30 40 50 60 70 80 90 100; do grey_picture "$level" 300 200 "$versions/$level.rzz"; done
for ((i = 0; i < pictures; i++)); do
  grey_picture $((130 + 12 * i)) 300 200 "$versions/final-$i.rzz"
  grey_picture $((10 + 10 * (i % 10))) 300 200 "$app_dir/Data/grey-$i.rzz"
done

e2e_display 1024x768
start_program program.log "$app_dir/frimble"
WID=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "no window \"$CAPTION\" showed"
wait_for_maximized "$WID" 20 || fatal "the window is not maximized: frame $FRAME, state: $WM_STATE"
main_window_layout
wait_for_colour "$E2E_SCRATCH/start.rgb" $((WIN_X + NEXT_L + 5)) $((WIN_Y + NEXT_T + 20)) "$FACE_RGB" 5
centre_x=$((WIN_X + PANEL_L + PANEL_W / 2))
centre_y=$((WIN_Y + PANEL_T + PANEL_H / 2))

# Writes VERSION over file I in one of the three ways, by WAY (0, 1 or 2).
change() {
  local file="$app_dir/Data/grey-$1.rzz" version=$2 way=$3 size stamp
  case $way in
    0) cp "$version" "$app_dir/Data/.incoming" && mv -f "$app_dir/Data/.incoming" "$file" ;;
    # Written over in place, never shorter than a picture meanwhile, then cut to the version's length
    # and given the old modification time back.
    1) stamp=$(stat -c %Y "$file") && dd if="$version" of="$file" conv=notrunc status=none &&
      truncate -s "$(stat -c %s "$version")" "$file" && touch -d "@$stamp" "$file" ;;
    # Cut to half a picture's length: no reader takes it, and it is never too short to try.
    2) size=$(stat -c %s "$version") && truncate -s $((size / 2)) "$file" ;;
  esac
}

changes=100
(
  for ((k = 0; k < changes; k++)); do
    change $((RANDOM % pictures)) "$versions/$(((RANDOM % 10 + 1) * 10)).rzz" $((RANDOM % 3))
    sleep 0.03
  done
  # The last versions: half renamed over, half written in place with the times set back.
  for ((i = 0; i < pictures; i++)); do change "$i" "$versions/final-$i.rzz" $((i % 2)); done
) &
changer_pid=$!
clicks=0
while kill -0 "$changer_pid" 2>/dev/null; do
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  clicks=$((clicks + 1))
  sleep 0.07
done
wait "$changer_pid" || fatal "the changer failed"
changer_pid=""
echo "$changes changes and the last versions written while Next was clicked $clicks times"
if [ "$(program_windows "$CAPTION" | wc -l)" -ne 1 ] || [ -n "$(error_boxes)" ]; then
  screenshot "$E2E_ARTEFACTS/more-windows.png"
  fatal "an error box or another window showed (see more-windows.png)"
fi

# The panel settled, then one pass of Next round the whole collection: every file shows its last
# version, each once. The picture on show before the pass tells nothing: it may have been read before
# the last change of its file.
grey_at_centre() { pixel_at "$centre_x" "$centre_y" | cut -d' ' -f1; }
shot="$E2E_SCRATCH/pass-0.rgb"
wait_until 20 bash -c "sleep 0.5; /usr/bin/import -window root -depth 8 rgb:$shot.a; sleep 0.5;
  /usr/bin/import -window root -depth 8 rgb:$shot; cmp -s $shot.a $shot" || fatal "the screen never settled"
SHOT=$shot
seen=()
for ((step = 1; step <= pictures + 1; step++)); do
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  if ! wait_for_region_change "$E2E_SCRATCH/pass-$((step - 1)).rgb" "$E2E_SCRATCH/pass-$step.rgb" \
      1 1 "$centre_x" "$centre_y"; then
    save_png "$E2E_SCRATCH/pass-$step.rgb" "$E2E_ARTEFACTS/pass-$step.png"
    fail "Next $step of the pass: the middle of the panel did not change"
    break
  fi
  seen+=("$(grey_at_centre)")
done
expected="$splash_level"
for ((i = 0; i < pictures; i++)); do expected+=" $((130 + 12 * i))"; done
got=$(printf '%s\n' "${seen[@]}" | sort -n | xargs)
want=$(printf '%s\n' $expected | sort -n | xargs)
[ "$got" = "$want" ] && pass "one pass of Next shows every file as it is now: greys $got" ||
  fail "one pass of Next showed greys $got; the files are now $want (in the order shown: ${seen[*]})"

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || exit 1
e2e_end
