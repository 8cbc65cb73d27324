# shellcheck shell=bash disable=SC2034  # sets globals that the test scripts read
# Shared helpers of the end-to-end tests: a scratch folder and artefact folder per test, clean-up of
# everything the test started (even when it fails), check reporting, pixel reading from screenshots,
# concealed picture fixtures and the picture fitting the program is expected to do.
# Sourced by the test scripts after `set -euo pipefail`; each test calls e2e_begin NAME first.

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$E2E_DIR/../.." && pwd)
# shellcheck source=../../scripts/lib-display.sh
source "$REPO_DIR/scripts/lib-display.sh"

# ImageMagick by its full path: the tools must be the real ones whatever PATH holds.
IM_CONVERT=/usr/bin/convert
IM_IDENTIFY=/usr/bin/identify
IM_COMPARE=/usr/bin/compare

readonly CAPTION="Frimble Colouring Pictures"
# The error box's title as the desktop gets it: the box's own word, then Qt adds the program's title.
readonly ERROR_BOX_TITLE="Error — $CAPTION"
readonly FACE_RGB="199 235 131"  # the buttons' face colour, the colour value 8645575

E2E_FAILURES=0
E2E_PIDS=()     # programs under test, ended before the display
E2E_SCRATCH=""  # removed at the end
E2E_ARTEFACTS=""  # kept: screenshots and logs to look at after a run

e2e_cleanup() {
  local status=$? pid
  for pid in "${E2E_PIDS[@]}"; do stop_pid "$pid" "program"; done
  E2E_PIDS=()
  display_stop
  [ -n "$E2E_SCRATCH" ] && rm -rf "$E2E_SCRATCH"
  if [ "$status" -ne 0 ] && [ -n "$E2E_ARTEFACTS" ]; then
    echo "artefacts: $E2E_ARTEFACTS" >&2
  fi
  exit "$status"
}

# Makes the scratch and artefact folders (the artefacts go to the current folder, the test's build
# folder under CTest) and arranges the clean-up.
e2e_begin() {
  local name=$1
  E2E_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/frimble-$name.XXXXXX")
  E2E_ARTEFACTS="$PWD/e2e-artefacts/$name"
  rm -rf "$E2E_ARTEFACTS"
  mkdir -p "$E2E_ARTEFACTS"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  # Qt on the X server we start, at one device pixel per pixel, whatever the caller's session says.
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING WAYLAND_DISPLAY
}

# Ends the test: passes when no check failed.
e2e_end() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "FAILED: $E2E_FAILURES check(s)" >&2
    exit 1
  fi
  echo "PASSED"
}

fail() {
  echo "FAIL: $*" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

pass() { echo "ok: $*"; }

# Stops at once: the checks after this one would only repeat its failure.
fatal() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts a program in the background with its output in the artefacts; sets APP_PID.
start_program() {
  local log=$1
  shift
  "$@" >"$E2E_ARTEFACTS/$log" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# Waits up to SECS for PID to end and sets APP_STATUS to its exit status; fails when it still runs.
wait_for_exit() {
  local pid=$1 secs=$2 deadline
  deadline=$((SECONDS + secs))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS <= deadline)); do sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then return 1; fi
  APP_STATUS=0
  wait "$pid" || APP_STATUS=$?
  forget_pid "$pid"
}

forget_pid() {
  local pid=$1 kept=() p
  for p in "${E2E_PIDS[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  E2E_PIDS=("${kept[@]}")
}

# The client area of window WID on the screen: sets WIN_X WIN_Y (top left) and CW CH (size).
client_geometry() {
  local info
  info=$(xwininfo -id "$1")
  WIN_X=$(sed -n 's/^ *Absolute upper-left X: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$info")
  WIN_Y=$(sed -n 's/^ *Absolute upper-left Y: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$info")
  CW=$(sed -n 's/^ *Width: *\([0-9]*\)$/\1/p' <<<"$info")
  CH=$(sed -n 's/^ *Height: *\([0-9]*\)$/\1/p' <<<"$info")
}

# Waits up to SECS until window WID is maximized: the window manager says so and the window's frame
# covers the work area exactly (the window may reach its final size a moment after it shows). Sets
# FRAME and WORKAREA ("x y w h"), WM_STATE, and the client geometry (client_geometry).
wait_for_maximized() {
  local wid=$1 secs=$2 deadline fl fr ft fb
  deadline=$((SECONDS + secs))
  WORKAREA=$(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,/ /g' | awk '{ print $1, $2, $3, $4 }')
  while :; do
    WM_STATE=$(xprop -id "$wid" _NET_WM_STATE)
    read -r fl fr ft fb <<<"$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')"
    client_geometry "$wid"
    FRAME="$((WIN_X - fl)) $((WIN_Y - ft)) $((CW + fl + fr)) $((CH + ft + fb))"
    if [[ $WM_STATE == *_NET_WM_STATE_MAXIMIZED_VERT* && $WM_STATE == *_NET_WM_STATE_MAXIMIZED_HORZ* &&
          $FRAME == "$WORKAREA" ]]; then
      return 0
    fi
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
}

# --- screenshots and pixels ---------------------------------------------------------------------
#
# Screenshots are kept as raw 8-bit RGB files of the whole screen: taking one is cheaper than a PNG,
# and both od (single pixels) and ImageMagick (regions, as rgb:FILE[WxH+X+Y]) read them directly.

# Starts the display for a test and notes the screen's size (SCREEN_W, SCREEN_H).
e2e_display() {
  display_start "$1"
  read -r SCREEN_W SCREEN_H <<<"$(xwininfo -root | sed -n 's/^ *Width: *//p; s/^ *Height: *//p' | xargs)"
}

# Takes a screenshot into the raw file FILE and makes it the one pixel_at reads.
grab() {
  SHOT=$1
  /usr/bin/import -window root -depth 8 "rgb:$SHOT"
}

# ImageMagick's reading of region W H X Y (the whole picture without them) of FILE: a raw screenshot
# (grab), or a PNG file. The screen size and depth given before it are for the raw kind; ImageMagick
# has no use for them with a PNG.
im_source() {
  local name=$1
  [[ $1 == *.png ]] || name="rgb:$1"
  if [ $# -eq 1 ]; then
    echo "$name"
  else
    echo "${name}[${2}x${3}+${4}+${5}]"
  fi
}

# Saves raw screenshot FILE as the PNG file PNG, to look at after the run.
save_png() {
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$1")" "$2"
}

# Prints "R G B" of the screen pixel X Y in the last screenshot.
pixel_at() {
  od -An -tu1 -v -j $((($2 * SCREEN_W + $1) * 3)) -N3 "$SHOT" | xargs
}

# Checks that screen pixel X Y of the last screenshot has the colour "R G B" (each channel within TOL).
check_pixel() {
  local what=$1 x=$2 y=$3 want=$4 tol=${5:-0} got
  got=$(pixel_at "$x" "$y")
  if colour_near "$got" "$want" "$tol"; then
    pass "$what at ($x,$y) is $got"
  else
    fail "$what at ($x,$y) is $got, expected $want"
  fi
}

colour_near() {
  local -a a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  local i d
  for i in 0 1 2; do
    d=$((a[i] - b[i]))
    ((d < 0)) && d=$((-d))
    ((d <= $3)) || return 1
  done
}

# Waits up to SECS until screen pixel X Y shows "R G B": the window has painted. Leaves the last
# screenshot in the raw file FILE; returns 1 when the colour never came.
wait_for_colour() {
  local file=$1 x=$2 y=$3 want=$4 secs=$5 deadline
  deadline=$((SECONDS + secs))
  while :; do
    grab "$file"
    colour_near "$(pixel_at "$x" "$y")" "$want" 0 && return 0
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
}

# Prints the fraction (0..1) of dark pixels (luminance below one half) in region W H X Y of FILE
# (a raw screenshot or a PNG).
dark_fraction() {
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$@")" -colorspace gray -threshold 50% \
    -format '%[fx:1-mean]' info:
}

# Prints the bounding box "W H X Y" of the dark pixels in region W H X Y of FILE (a raw screenshot or
# a PNG), in FILE's coordinates, or "0 0 0 0" when it has none. The region's corners must be light.
dark_box() {
  local box
  box=$("$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$@")" -colorspace gray \
    -threshold 50% -negate -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
  # %@ is the box of the non-black pixels; the border keeps it defined when there are none.
  if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 0)); then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $(($4 + BASH_REMATCH[3] - 1)) $(($5 + BASH_REMATCH[4] - 1))"
  else
    echo "0 0 0 0"
  fi
}

# Prints the number of pixels that differ between region W H X Y of two raw screenshots.
region_difference() {
  local first=$1 second=$2
  shift 2
  "$IM_COMPARE" -metric AE -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$first" "$@")" \
    -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$second" "$@")" null: 2>&1 || true
}

# Waits up to 20 s until region W H X Y of the screen differs from raw screenshot BEFORE and has
# settled (two screenshots in a row agree); the last screenshot goes to AFTER. 1 when it never does.
wait_for_region_change() {
  local before=$1 after=$2 previous="$E2E_SCRATCH/previous.rgb" deadline=$((SECONDS + 20))
  shift 2
  while :; do
    grab "$after"
    if [ "$(region_difference "$before" "$after" "$@")" != 0 ]; then
      cp "$after" "$previous"
      grab "$after"
      [ "$(region_difference "$previous" "$after" "$@")" = 0 ] && return 0
    fi
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
}

# Waits up to SECS until a command succeeds.
wait_until() {
  local secs=$1 deadline
  shift
  deadline=$((SECONDS + secs))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.05
  done
}

# Whether NAME has an owner on the bus at ADDRESS.
bus_has_owner() {
  dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q true
}

# Whether box "w h x y" equals box WANT within TOL pixels in each of the four numbers.
box_matches() {
  local -a g e
  read -r -a g <<<"$1"
  read -r -a e <<<"$2"
  local k d
  for k in 0 1 2 3; do
    d=$((g[k] - e[k]))
    ((d >= -$3 && d <= $3)) || return 1
  done
}

# Whether box "w h x y" is not empty and lies inside box OUTER ("w h x y").
box_inside() {
  local -a b o
  read -r -a b <<<"$1"
  read -r -a o <<<"$2"
  ((b[0] > 0 && b[1] > 0 && b[2] >= o[2] && b[3] >= o[3] &&
    b[2] + b[0] <= o[2] + o[0] && b[3] + b[1] <= o[3] + o[1]))
}

# --- concealed pictures ----------------------------------------------------------------------------

# The concealment: byte i (1..10) of the file takes the byte at CONCEALMENT[i - 1]. The permutation
# is its own inverse, so one function conceals and reveals.
readonly CONCEALMENT=(6 9 7 10 8 1 3 5 2 4)

# Writes FROM with bytes 1..10 permuted to TO (a different file).
toggle_concealment() {
  local from=$1 to=$2 bytes i escaped
  read -r -a bytes <<<"$(od -An -tu1 -v -N11 "$from" | xargs)"
  ((${#bytes[@]} == 11)) || { echo "toggle_concealment: $from is shorter than 11 bytes" >&2; return 1; }
  escaped=$(printf '\\%03o' "${bytes[0]}")
  for ((i = 1; i <= 10; i++)); do escaped+=$(printf '\\%03o' "${bytes[CONCEALMENT[i - 1]]}"); done
  # shellcheck disable=SC2059  # the format is made of octal escapes only
  { printf "$escaped"; tail -c +12 "$from"; } >"$to"
}

# Prints "W H", the natural size of the concealed picture FILE.
concealed_picture_size() {
  local revealed="$E2E_SCRATCH/revealed.$$"
  toggle_concealment "$1" "$revealed"
  "$IM_IDENTIFY" -format '%w %h\n' "${revealed}[0]" | head -n1
  rm -f "$revealed"
}

# A colouring page: white with thick black lines, a frame that touches all four edges of the
# picture (so its dark box is the whole picture) and a figure that tells the pages apart.
draw_page() {
  local out=$1 w=$2 h=$3 figure=$4
  "$IM_CONVERT" -size "${w}x${h}" xc:white -fill none -stroke black -strokewidth 24 \
    -draw "rectangle 0,0 $((w - 1)),$((h - 1))" -draw "$figure" -type Grayscale "$out"
}

# Copies the built program FRIMBLE into folder DIR as DIR/frimble, with the modules folder beside it
# (the printing module, loaded when Print is first clicked).
copy_program() {
  local frimble=$1 dir=$2
  cp "$frimble" "$dir/frimble"
  cp -R "$(dirname "$frimble")/modules" "$dir/"
}

# Makes a small concealed collection in folder DIR: a PNG splash page, a GIF page and a JPEG page,
# of sizes that need shrinking to fit (the splash) and that do not (the others).
make_fixture_data() {
  local dir=$1 raw="$E2E_SCRATCH/raw"
  mkdir -p "$dir" "$raw"
  draw_page "$raw/splash.png" 1200 1600 "circle 600,800 600,300"
  draw_page "$raw/page-gif.gif" 500 300 "line 0,0 499,299"
  draw_page "$raw/page-jpeg.jpg" 640 480 "rectangle 200,150 440,330"
  toggle_concealment "$raw/splash.png" "$dir/Splashscreen.rzz"
  toggle_concealment "$raw/page-gif.gif" "$dir/Page Two.rzz"
  toggle_concealment "$raw/page-jpeg.jpg" "$dir/Page Three.rzz"
}

# A colouring page larger than the panel in device pixels at 2400 x 3400: circles and slanted lines,
# whose edges show stair steps when pixels are doubled.
draw_hidpi_page() {
  local page=$1
  draw_page "$page" 2400 3400 "circle 1200,1700 1200,700 line 100,3300 2300,200 line 300,200 2100,3300"
  "$IM_CONVERT" "$page" -fill none -stroke black -strokewidth 9 -draw "circle 800,900 800,500" \
    -draw "ellipse 1500,2600 600,300 0,360" -type Grayscale "$page"
}

# Prints "name sha256" for every file in DIR, sorted by name: the folder's names and contents.
folder_digest() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# --- what the window is expected to show ----------------------------------------------------------

# Prints "w h": the picture's size after the program's fitting into a panel of PW x PH (shrink both
# sides to 98 %, truncated, until both fit the panel minus 10 pixels).
fit_picture() {
  awk -v w="$1" -v h="$2" -v pw="$3" -v ph="$4" \
    'BEGIN { while (w > pw - 10 || h > ph - 10) { w = int(w * 0.98); h = int(h * 0.98) } print w, h }'
}

# The resize placement of the main window for client size CW x CH, in client coordinates. Sets
# EXIT_* PRINT_* BACK_* NEXT_* (L T W H), PANEL_* and LOGO_*.
main_window_layout() {
  EXIT_W=129 EXIT_H=40 PRINT_W=255 PRINT_H=40 BACK_W=120 BACK_H=40 NEXT_W=120 NEXT_H=40
  EXIT_L=$((CW - EXIT_W - 20))
  EXIT_T=$((CH - EXIT_H - 20))
  local r=$((EXIT_T - 100))
  PRINT_L=$((CW / 2 - PRINT_W / 2)) PRINT_T=$EXIT_T
  BACK_L=$((CW / 2 - BACK_W - 10)) BACK_T=$r
  NEXT_L=$((CW / 2 + 10)) NEXT_T=$r
  LOGO_L=0 LOGO_T=$((CH - 193)) LOGO_W=225 LOGO_H=193
  PANEL_L=20 PANEL_T=15 PANEL_W=$((CW - 40)) PANEL_H=$((r - 30))
}

# Sets PIC_L PIC_T PIC_W PIC_H: where the picture of natural size W x H sits on the screen, fitted
# and centred in the panel of the window whose client area starts at WIN_X WIN_Y.
fitted_picture_rect() {
  read -r PIC_W PIC_H <<<"$(fit_picture "$1" "$2" "$PANEL_W" "$PANEL_H")"
  PIC_L=$((WIN_X + PANEL_L + PANEL_W / 2 - PIC_W / 2))
  PIC_T=$((WIN_Y + PANEL_T + PANEL_H / 2 - PIC_H / 2))
}

# The grey levels 0..255 along row Y (or column X) of the screenshot PNG of SCREEN_W x SCREEN_H,
# one a line.
grey_row() { "$IM_CONVERT" "$1[${SCREEN_W}x1+0+$2]" -colorspace gray -depth 8 gray:- | od -An -tu1 -v | xargs -n1; }
grey_column() { "$IM_CONVERT" "$1[1x${SCREEN_H}+$2+0]" -colorspace gray -depth 8 gray:- | od -An -tu1 -v | xargs -n1; }

# Prints the first and the last position (from 0) of grey level 100, the panel's border, in the
# levels read from standard input, or nothing.
border_ends() { awk '$1 == 100 { if (first == "") first = NR - 1; last = NR - 1 } END { if (first != "") print first, last }'; }

# The window's client area in screenshot PNG, from the panel's border: it runs 20 pixels in from
# the client's left and right, 15 below its top, and 15 above the row line, which lies 160 pixels
# above the client's bottom (the buttons' placement). Rows and columns are read across the middle
# of the buttons' face colour, so that the picture in the panel is not crossed. Sets WIN_X WIN_Y CW CH.
# With SCALE (an integer; 1 without it) the layout's pixels are SCALE screen pixels each; the client
# area is still given in screen pixels.
client_area_from_shot() {
  local png=$1 s=${2:-1} left right top bottom box
  box=$("$IM_CONVERT" "$png" -alpha off -fill black +opaque "rgb(${FACE_RGB// /,})" -fill white \
    -opaque "rgb(${FACE_RGB// /,})" -bordercolor black -border 1 -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  # A row just below the panel's top and a column at a sixth of the buttons' span from the left:
  # both cross the panel's border and miss a picture centred in the panel.
  local column=$((BASH_REMATCH[3] / 2))
  read -r top bottom <<<"$(grey_column "$png" "$column" | border_ends)"
  [ -n "$top" ] || return 1
  read -r left right <<<"$(grey_row "$png" $((top + 5)) | border_ends)"
  [ -n "$left" ] || return 1
  WIN_X=$((left - 20 * s)) WIN_Y=$((top - 15 * s))
  CW=$((right + 1 + 20 * s - WIN_X)) CH=$((bottom + 1 + (15 + 160) * s - WIN_Y))
}

# Mean absolute difference in grey levels (0..255) between two pictures, and the share of pixels
# more than 8 levels apart in two pictures of W x H.
mean_difference() {
  { "$IM_COMPARE" -metric MAE "$1" "$2" null: 2>&1 || true; } | sed 's/.*(\(.*\)).*/\1/' | awk '{ printf "%.3f", $1 * 255 }'
}
share_apart() {
  local count
  count=$("$IM_COMPARE" -metric AE -fuzz 3.2% "$1" "$2" null: 2>&1 || true)
  awk -v c="$count" -v n=$(($3 * $4)) 'BEGIN { printf "%.5f", c / n }'
}

# Checks the picture PAGE as shown in the last screenshot (raw, SCREEN_W wide) in the device
# rectangle PIC_W x PIC_H at PIC_X PIC_Y, its layout size being FIT_W x FIT_H: it matches a direct
# area-average scale of PAGE to its device size within a small tolerance, and differs clearly from
# a copy rebuilt from the layout size (what a rendering in layout pixels enlarged to the screen's
# would show). Keeps the three in the artefacts.
check_device_rendering() {
  local page=$1 fit_w=$2 fit_h=$3 pic_w=$4 pic_h=$5 pic_x=$6 pic_y=$7
  local shown="$E2E_SCRATCH/shown.png" direct="$E2E_SCRATCH/direct.png" blocky="$E2E_SCRATCH/blocky.png"
  local to_direct to_blocky apart_direct apart_blocky
  "$IM_CONVERT" -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "$(im_source "$SHOT" "$pic_w" "$pic_h" "$pic_x" "$pic_y")" \
    -colorspace gray -depth 8 "$shown"
  "$IM_CONVERT" "$page" -colorspace gray -scale "${pic_w}x${pic_h}!" -depth 8 "$direct"
  "$IM_CONVERT" "$page" -colorspace gray -scale "${fit_w}x${fit_h}!" -sample "${pic_w}x${pic_h}!" -depth 8 "$blocky"
  cp "$shown" "$direct" "$blocky" "$E2E_ARTEFACTS/"
  to_direct=$(mean_difference "$shown" "$direct")
  to_blocky=$(mean_difference "$shown" "$blocky")
  apart_direct=$(share_apart "$shown" "$direct" "$pic_w" "$pic_h")
  apart_blocky=$(share_apart "$shown" "$blocky" "$pic_w" "$pic_h")
  echo "shown against the direct scale: mean difference $to_direct levels, $apart_direct of pixels apart"
  echo "shown against the copy from ${fit_w}x${fit_h}: mean difference $to_blocky levels, $apart_blocky of pixels apart"
  awk -v d="$to_direct" -v s="$apart_direct" 'BEGIN { exit !(d < 1.0 && s < 0.002) }' &&
    pass "the picture matches a direct scale of the picture to its device size" ||
    fail "the picture differs from a direct scale to its device size: $to_direct levels, $apart_direct of pixels apart"
  awk -v d="$to_direct" -v b="$to_blocky" -v s="$apart_blocky" 'BEGIN { exit !(b > 4 * d && s > 0.01) }' &&
    pass "the picture differs clearly from a copy enlarged from ${fit_w}x${fit_h}" ||
    fail "the picture is as close to a copy enlarged from ${fit_w}x${fit_h} ($to_blocky levels, $apart_blocky apart) as to a direct scale"
}

# Clicks the middle of a control given in client coordinates L T W H.
click_control() {
  # No --sync: it waits for the pointer to move, forever when it is already there. XTEST events
  # arrive in order, so the click lands where the pointer went.
  xdotool mousemove $((WIN_X + $1 + $3 / 2)) $((WIN_Y + $2 + $4 / 2)) click 1
}

# Prints the ids of the program APP_PID's visible windows whose name matches the regular expression.
program_windows() {
  # --all: by default xdotool matches windows that meet any one of the conditions.
  xdotool search --all --onlyvisible --pid "$APP_PID" --name "$1" 2>/dev/null || true
}

# The title of X window ID as the program set it in UTF-8 (_NET_WM_NAME). Qt's WM_NAME, which xdotool
# reads, is Latin-1 and ends where a title's first other character comes ("Error" for the error box).
net_wm_name() { xprop -id "$1" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }

# The program's error boxes on the X display: its windows titled ERROR_BOX_TITLE, one id a line.
error_boxes() {
  local id
  for id in $(program_windows .); do
    [ "$(net_wm_name "$id")" != "$ERROR_BOX_TITLE" ] || echo "$id"
  done
}

# Waits up to SECS for an error box of the program. Prints its id; returns 1 when none showed.
wait_for_error_box() {
  local secs=$1 deadline box=""
  deadline=$((SECONDS + secs))
  while [ -z "$box" ] && ((SECONDS <= deadline)); do
    box=$(error_boxes | head -n1 || true)
    [ -n "$box" ] || sleep 0.05
  done
  [ -n "$box" ] && echo "$box"
}

# Gives window WID the keyboard and presses KEY, as a user would (XTEST, not a sent event).
press_in() {
  local wid=$1 key=$2 deadline=$((SECONDS + 10))
  # A window just mapped may not be managed yet: ask again until the window manager gives it focus.
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; do
    ((SECONDS <= deadline)) || fatal "window $wid never took the keyboard"
    xdotool windowactivate "$wid" 2>/dev/null || true
    sleep 0.05
  done
  xdotool key "$key"
}

# Clicks the control at client L T W H (WHAT names it in the messages) and checks that the program
# APP_PID then ends within 20 s with status 0. Returns 1, with a screenshot kept, when it still runs.
click_to_exit() {
  local what=$5
  click_control "$1" "$2" "$3" "$4"
  if ! wait_for_exit "$APP_PID" 20; then
    screenshot "$E2E_ARTEFACTS/still-running-after-click.png"
    fail "the program still runs 20 s after the click on $what"
    return 1
  fi
  if [ "$APP_STATUS" -eq 0 ]; then
    pass "a click on $what ended the program with status 0"
  else
    fail "the program ended with status $APP_STATUS after the click on $what"
  fi
}
