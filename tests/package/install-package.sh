#!/usr/bin/env bash
# The Debian package as a parent meets it: made by cpack from the build tree, installed with dpkg, the
# program started by its desktop entry's command as an ordinary user (nobody) on the installed,
# read-only collection, and purged again. Checks the package's name, Depends, description and
# maintainer scripts; the installed tree (program and tool side by side, Data owned by root and
# read-only for others, licence, README); the desktop entry and its icons; the splash on screen; the
# tool's refusal to add pictures without write permission; that removing the package keeps a picture
# a user added and nothing else; and that a purge leaves nothing behind.
# It installs into this machine, so it needs root and skips otherwise; at the end the machine is as
# the test found it (a copy of the package installed before the test is purged first).
#
# usage: install-package.sh BUILD-DIR VERSION with-tool|without-tool
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package into the machine needs root"
  exit 77
fi
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_begin package-install
# A command that fails where no check expects it ends the test: name it rather than end silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND ended with status $?" >&2' ERR

build_dir=$1 version=$2 tool=$3

readonly PKG=frimble-colouring-pictures
readonly PREFIX=/opt/frimble
readonly APPS=/usr/share/applications
readonly HICOLOR=/usr/share/icons/hicolor
readonly ICON_SIZES=(16 24 32 48 64 128 256)
# The runtime libraries the program needs, by their Debian 12 package names.
readonly RUNTIME_PACKAGES=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libpng16-16 libgif7
                           libjpeg62-turbo)

# --- the package database and the machine's state ------------------------------------------------------

# Whether dpkg knows the package at all: installed, or removed with its purge still to come.
package_known() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$PKG" 2>/dev/null) && [ "$status" != not-installed ]
}

package_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$PKG" 2>/dev/null)" = installed ]
}

# dpkg gives up at once when another package manager holds its lock; this waits for it a while.
run_dpkg() {
  local i out
  for ((i = 0; i < 60; i++)); do
    if out=$(dpkg "$@" 2>&1); then
      printf '%s\n' "$out" >>"$E2E_ARTEFACTS/dpkg.log"
      return 0
    fi
    printf '%s\n' "$out" >>"$E2E_ARTEFACTS/dpkg.log"
    grep -qi 'lock' <<<"$out" || { printf '%s\n' "$out" >&2; return 1; }
    sleep 2
  done
  return 1
}

# Everything under the two share folders, by name. The caches are rebuilt by the system's own dpkg
# triggers whenever any package touches these folders, so only their names count.
share_listing() {
  { find "$APPS" "$HICOLOR" -not -name '*.cache' 2>/dev/null || true; } | sort
}

# The package's own files under the share folders, and the icon cache's mention of its icon.
check_share_folders_clean() {
  local when=$1 left
  left=$(compgen -G "$APPS/frimble*.desktop" || true; compgen -G "$HICOLOR/*/apps/frimble*" || true)
  [ -z "$left" ] && pass "$when: no desktop entry or icon of the program is left" ||
    fail "$when: left behind: $(xargs <<<"$left")"
  [ "$(share_listing)" = "$shares_before" ] && pass "$when: the share folders hold what they held before" ||
    fail "$when: the share folders changed: $(diff <(echo "$shares_before") <(share_listing) | xargs)"
  if [ -f "$HICOLOR/icon-theme.cache" ]; then
    ! grep -aq "$PKG" "$HICOLOR/icon-theme.cache" && pass "$when: the icon cache no longer knows the icon" ||
      fail "$when: the icon cache still lists $PKG"
  fi
}

USER_PICTURE=""  # a picture the test adds to the installed Data; the clean-up removes it

package_cleanup() {
  local status=$? pid
  # Clean-up goes on past any failure, and ends with the test's own status.
  set +e
  trap - ERR
  for pid in "${E2E_PIDS[@]}"; do stop_pid "$pid" "program"; done
  E2E_PIDS=()
  if package_known; then
    run_dpkg --purge "$PKG" || echo "clean-up: could not purge $PKG" >&2
  fi
  if [ -n "$USER_PICTURE" ]; then
    rm -f "$USER_PICTURE"
    # The folder did not exist before the test: remove what dpkg kept for the picture.
    rmdir "$PREFIX/Data" "$PREFIX" 2>/dev/null || true
  fi
  (exit "$status")
  e2e_cleanup
}
trap package_cleanup EXIT

if package_known; then
  echo "note: $PKG was installed when the test began (an earlier run?): purging it first"
  run_dpkg --purge "$PKG" || fatal "could not purge the $PKG found installed"
fi
[ -e "$PREFIX" ] && fatal "$PREFIX exists and belongs to no package: the test leaves it alone"
shares_before=$(share_listing)

# --- making the package ------------------------------------------------------------------------------

[ -f "$build_dir/CPackConfig.cmake" ] ||
  fatal "no CPackConfig.cmake in $build_dir: the packaging folder is not part of the build"
targets=(frimble)
[ "$tool" = with-tool ] && targets+=(frimble-pictures)
cmake --build "$build_dir" --target "${targets[@]}" >"$E2E_ARTEFACTS/build.log" 2>&1 ||
  fatal "building ${targets[*]} failed (see build.log)"

out_dir="$E2E_SCRATCH/package"
(cd "$build_dir" && cpack -G DEB -B "$out_dir") >"$E2E_ARTEFACTS/cpack.log" 2>&1 ||
  { tail -n 30 "$E2E_ARTEFACTS/cpack.log" >&2; fatal "cpack failed"; }
deb_name="${PKG}_${version}_$(dpkg --print-architecture).deb"
deb="$out_dir/$deb_name"
[ -f "$deb" ] || fatal "cpack made no $deb_name: $(find "$out_dir" -maxdepth 1 -name '*.deb' -printf '%f ')"
pass "cpack made $deb_name"
cp "$deb" "$E2E_ARTEFACTS/"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$PKG" ] && [ "$(field Version)" = "$version" ] &&
  pass "package $PKG, version $version" || fail "package $(field Package), version $(field Version)"

# Depends, by package name; every library the binaries need must be named there.
depends=$(field Depends | sed 's/[,|]/\n/g' | sed 's/^ *//; s/[ (].*//' | sort -u)
for name in "${RUNTIME_PACKAGES[@]}"; do
  grep -qx "$name" <<<"$depends" && pass "Depends names $name" || fail "Depends lacks $name: $(field Depends)"
done
mkdir -p "$E2E_SCRATCH/unpacked"
dpkg-deb -x "$deb" "$E2E_SCRATCH/unpacked"
for binary in "$E2E_SCRATCH/unpacked$PREFIX"/frimble*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  while read -r soname; do
    # No early exit in these pipes: a reader that stops early would end the writer with SIGPIPE.
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so && / => / && !found { print $NF; found = 1 }')
    [ -n "$path" ] || { fail "$(basename "$binary") needs $soname, which this machine lacks"; continue; }
    # dpkg knows a file by the path its package gave, which on a merged /usr may be either one.
    owner=$({ dpkg-query -S "$path" || dpkg-query -S "$(readlink -f "$path")" || true; } 2>/dev/null |
            sed -n '1s/[:,].*//p')
    grep -qx "$owner" <<<"$depends" && pass "$(basename "$binary") needs $soname: $owner is in Depends" ||
      fail "$(basename "$binary") needs $soname of ${owner:-no package}, which Depends does not name"
  done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

description=$(field Description)
summary=$(head -n1 <<<"$description")
long_lines=$(tail -n +2 <<<"$description" | grep -vc '^ *\.\{0,1\} *$' || true)
[ -n "$summary" ] && [ "${#summary}" -le 80 ] && [ "$long_lines" -ge 2 ] &&
  pass "a short description (\"$summary\") and a long one of $long_lines lines" ||
  fail "description: summary \"$summary\", $long_lines lines of long description"

mkdir -p "$E2E_SCRATCH/control"
dpkg-deb -e "$deb" "$E2E_SCRATCH/control"
for script in postinst postrm; do
  file="$E2E_SCRATCH/control/$script"
  if [ -x "$file" ] && grep -q update-desktop-database "$file" && grep -q gtk-update-icon-cache "$file"; then
    pass "$script refreshes the desktop and icon caches"
  else
    fail "$script is missing, not executable, or refreshes no cache"
  fi
done

# --- installing it ----------------------------------------------------------------------------------

run_dpkg -i "$deb" || fatal "dpkg -i $deb_name failed (see dpkg.log)"
package_installed && pass "dpkg installed $PKG" || fatal "$PKG is not installed after dpkg -i"

# The program's folder: program and tool side by side, the sample collection beside them, the texts.
want_programs=(frimble)
[ "$tool" = with-tool ] && want_programs+=(frimble-pictures)
for program in "${want_programs[@]}"; do
  [ -f "$PREFIX/$program" ] && [ -x "$PREFIX/$program" ] && pass "$PREFIX/$program is installed" ||
    fail "$PREFIX/$program is missing or not executable"
done
cmp -s "$PREFIX/LICENSE" "$REPO_DIR/LICENSE" && pass "$PREFIX/LICENSE is the licence" ||
  fail "$PREFIX/LICENSE is missing or differs"
cmp -s "$PREFIX/README.md" "$REPO_DIR/README.md" && pass "$PREFIX/README.md is the README" ||
  fail "$PREFIX/README.md is missing or differs"
data_digest=$(folder_digest "$REPO_DIR/data/Data")
[ "$(folder_digest "$PREFIX/Data")" = "$data_digest" ] &&
  pass "$PREFIX/Data holds the sample collection, $(wc -l <<<"$data_digest") pictures" ||
  fail "$PREFIX/Data differs from the sample collection"

# Everything installed belongs to root, nothing is writable by anyone else, and nothing lies outside
# the program's folder and the two share folders.
while read -r path; do
  case $path in
    "$PREFIX" | "$PREFIX"/* | "$APPS"/* | "$HICOLOR"/*) ;;
    /opt | /usr | /usr/share | /usr/share/icons | "$APPS" | "$HICOLOR" | /.) continue ;;
    *) fail "the package installs $path, outside $PREFIX and the share folders" ;;
  esac
  read -r owner mode <<<"$(stat -c '%U:%G %a' "$path")"
  if [ "$owner" != root:root ] || (((8#$mode & 8#022) != 0)); then
    fail "$path is $owner, mode $mode: it should be root's and writable by root alone"
  fi
done < <(dpkg-query -L "$PKG")
pass "the installed files belong to root and are writable by root alone"
[ "$(stat -c '%U %a' "$PREFIX/Data")" = "root 755" ] && pass "$PREFIX/Data is root's, mode 755" ||
  fail "$PREFIX/Data is $(stat -c '%U %a' "$PREFIX/Data")"

# --- the desktop entry and its icons ---------------------------------------------------------------

mapfile -t entries < <(compgen -G "$APPS/frimble*.desktop" || true)
[ "${#entries[@]}" -eq 1 ] || fatal "expected one desktop entry $APPS/frimble*.desktop, found: ${entries[*]}"
entry=${entries[0]}
validate_status=0
desktop-file-validate "$entry" >"$E2E_ARTEFACTS/desktop-file-validate.log" 2>&1 || validate_status=$?
# Hints are advice (the entry's two main categories, Graphics and Education, draw one); errors and
# warnings are faults.
if [ "$validate_status" -eq 0 ] && ! grep -Eq 'error:|warning:' "$E2E_ARTEFACTS/desktop-file-validate.log"; then
  pass "desktop-file-validate accepts $entry"
else
  fail "desktop-file-validate ($validate_status): $(xargs <"$E2E_ARTEFACTS/desktop-file-validate.log")"
fi
entry_key() { awk -v key="$1=" 'index($0, key) == 1 && !found { print substr($0, length(key) + 1); found = 1 }' "$entry"; }
[ "$(entry_key Type)" = Application ] && [ "$(entry_key Name)" = "$CAPTION" ] &&
  pass "the entry is an application named \"$CAPTION\"" ||
  fail "the entry's Type is \"$(entry_key Type)\" and Name \"$(entry_key Name)\""
categories=";$(entry_key Categories);"
[[ $categories == *";Graphics;"* && $categories == *";Education;"* ]] &&
  pass "its categories include Graphics and Education" || fail "its categories are $(entry_key Categories)"
read -r -a exec_command <<<"$(entry_key Exec)"
[ "${exec_command[*]}" = "$PREFIX/frimble" ] && pass "it starts $PREFIX/frimble" ||
  fail "its Exec is \"$(entry_key Exec)\", expected $PREFIX/frimble"
icon=$(entry_key Icon)
for size in "${ICON_SIZES[@]}"; do
  file="$HICOLOR/${size}x${size}/apps/$icon.png"
  got=$([ -f "$file" ] && "$IM_IDENTIFY" -format '%w %h' "$file" 2>/dev/null || echo missing)
  [ "$got" = "$size $size" ] && pass "icon $icon at ${size}x${size}" || fail "$file: $got"
done
if [ -f "$HICOLOR/icon-theme.cache" ]; then
  grep -aq "$icon" "$HICOLOR/icon-theme.cache" && pass "the icon cache knows $icon" ||
    fail "the icon cache was not refreshed: it lacks $icon"
fi

# --- running it as an ordinary user ----------------------------------------------------------------

# The user nobody, in a home of its own inside the scratch folder; setpriv replaces itself by the
# program, so the pid of the command is the program's.
nobody_home="$E2E_SCRATCH/home"
chmod 711 "$E2E_SCRATCH"
mkdir -m 700 "$nobody_home"
chown "$(id -u nobody):$(id -g nobody)" "$nobody_home"
as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups
           env -i -C "$nobody_home" HOME="$nobody_home" XDG_RUNTIME_DIR="$nobody_home" PATH=/usr/bin:/bin
           LANG=C.UTF-8)
"${as_nobody[@]}" test -w "$PREFIX/Data" && fail "nobody may write into $PREFIX/Data" ||
  pass "nobody may not write into $PREFIX/Data"

e2e_display 1024x768
start_program program.log "${as_nobody[@]}" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "${exec_command[@]}"
wid=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "the installed program showed no window \"$CAPTION\""
pass "the installed program, run by nobody, shows its window"
wait_for_maximized "$wid" 20 || fail "not maximized over the work area $WORKAREA: frame $FRAME"
main_window_layout

# Where the splash's lines must be: the splash fitted into the panel, centred, as the program fits it.
splash="$E2E_SCRATCH/splash.png"
toggle_concealment "$PREFIX/Data/Splashscreen.rzz" "$splash"
read -r splash_w splash_h <<<"$("$IM_IDENTIFY" -format '%w %h' "${splash}[0]")"
fitted_picture_rect "$splash_w" "$splash_h"
fitted="$E2E_SCRATCH/splash-fitted.png"
"$IM_CONVERT" "${splash}[0]" -resize "${PIC_W}x${PIC_H}!" "$fitted"
read -r ew eh ex ey <<<"$(dark_box "$fitted" "$PIC_W" "$PIC_H" 0 0)"
want_box="$ew $eh $((PIC_L + ex)) $((PIC_T + ey))"
want_dark=$(dark_fraction "$fitted" "$PIC_W" "$PIC_H" 0 0)

# Inside the panel's border: Left 20, Top 15, Width CW - 40, Height R - 30 in the client area.
inner_l=$((WIN_X + PANEL_L + 2)) inner_t=$((WIN_Y + PANEL_T + 2))
deadline=$((SECONDS + 20))
while :; do
  shot="$E2E_ARTEFACTS/splash-on-screen.png"
  screenshot "$shot"
  got_box=$(dark_box "$shot" $((PANEL_W - 4)) $((PANEL_H - 4)) "$inner_l" "$inner_t")
  box_matches "$got_box" "$want_box" 3 && break
  ((SECONDS <= deadline)) || break
  sleep 0.2
done
box_matches "$got_box" "$want_box" 3 && pass "the splash's lines span $got_box (w h x y) in the panel" ||
  fail "the dark lines in the panel span $got_box (w h x y), the splash's would span $want_box"
got_dark=$(dark_fraction "$shot" "$PIC_W" "$PIC_H" "$PIC_L" "$PIC_T")
awk -v g="$got_dark" -v w="$want_dark" 'BEGIN { exit !(w > 0.01 && g > w * 0.7 && g < w * 1.3) }' &&
  pass "dark line pixels cover $got_dark of the splash's place (the picture: $want_dark)" ||
  fail "dark pixels cover $got_dark of the splash's place, the picture $want_dark"

click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || true
display_stop
[ "$(folder_digest "$PREFIX/Data")" = "$data_digest" ] && pass "showing the pictures left $PREFIX/Data as it was" ||
  fail "$PREFIX/Data changed while nobody ran the program"

# --- the tool on the read-only collection ----------------------------------------------------------

own_picture="$nobody_home/own-picture.png"
"$IM_CONVERT" -size 160x120 xc:white -fill none -stroke black -strokewidth 8 \
  -draw "circle 80,60 80,20" -type Grayscale "$own_picture"
chmod 644 "$own_picture"
if [ "$tool" = with-tool ]; then
  # Checking only reads, so an ordinary user may; it lists every picture of the collection.
  status=0
  "${as_nobody[@]}" "$PREFIX/frimble-pictures" check >"$E2E_ARTEFACTS/check.out" 2>&1 || status=$?
  missing=$(cd "$PREFIX/Data" && for f in *.rzz; do grep -qF "$f" "$E2E_ARTEFACTS/check.out" || echo "$f"; done)
  [ "$status" -eq 0 ] && [ -z "$missing" ] && pass "nobody's frimble-pictures check lists every picture" ||
    fail "frimble-pictures check as nobody: status $status, does not list: $(xargs <<<"$missing")"

  # Adding needs write permission: with the folder named and with the default Data beside the tool,
  # the tool says which folder it cannot write, and why, and leaves it as it was.
  for data_option in "--data $PREFIX/Data" ""; do
    read -r -a options <<<"$data_option"
    status=0
    "${as_nobody[@]}" "$PREFIX/frimble-pictures" add "${options[@]}" "$own_picture" \
      >"$E2E_ARTEFACTS/add.out" 2>"$E2E_ARTEFACTS/add.err" || status=$?
    what="frimble-pictures add ${data_option:+$data_option }as nobody"
    if [ "$status" -eq 1 ] && grep -q "$PREFIX/Data" "$E2E_ARTEFACTS/add.err" &&
       grep -q "Permission denied" "$E2E_ARTEFACTS/add.err"; then
      pass "$what fails and says: $(head -n1 "$E2E_ARTEFACTS/add.err")"
    else
      fail "$what: status $status, said: $(xargs <"$E2E_ARTEFACTS/add.err")"
    fi
    [ "$(folder_digest "$PREFIX/Data")" = "$data_digest" ] || fail "$what changed $PREFIX/Data"
  done
fi

# --- purging it ----------------------------------------------------------------------------------------

run_dpkg --purge "$PKG" || fail "dpkg --purge failed (see dpkg.log)"
package_known && fail "dpkg still knows $PKG after the purge" || pass "dpkg purged $PKG"
[ ! -e "$PREFIX" ] && pass "$PREFIX is gone" || fail "left under $PREFIX: $(find "$PREFIX" -printf '%p ')"
check_share_folders_clean "after the purge"

# --- removing it keeps a picture a user added -------------------------------------------------------

run_dpkg -i "$deb" || fatal "installing $deb_name again failed (see dpkg.log)"
USER_PICTURE="$PREFIX/Data/own-picture.rzz"
if [ "$tool" = with-tool ]; then
  # The way the README tells a parent to add a picture to the installed collection: as root.
  "$PREFIX/frimble-pictures" add "$own_picture" >"$E2E_ARTEFACTS/add-as-root.out" 2>&1 ||
    fail "frimble-pictures add as root failed: $(xargs <"$E2E_ARTEFACTS/add-as-root.out")"
else
  toggle_concealment "$own_picture" "$USER_PICTURE"
fi
[ -f "$USER_PICTURE" ] || fatal "no $USER_PICTURE to keep"
run_dpkg --remove "$PKG" || fail "dpkg --remove failed (see dpkg.log)"
package_installed && fail "$PKG is still installed after dpkg --remove"
left=$(find "$PREFIX" 2>/dev/null | sort)
want_left=$(printf '%s\n' "$PREFIX" "$PREFIX/Data" "$USER_PICTURE")
[ "$left" = "$want_left" ] && pass "after dpkg --remove only the added picture is left in $PREFIX" ||
  fail "after dpkg --remove $PREFIX holds: $(xargs <<<"$left")"
check_share_folders_clean "after the removal"

# Back to the machine as it was: the picture is the test's own, and the package is purged.
rm -f "$USER_PICTURE"
rmdir "$PREFIX/Data" "$PREFIX"
USER_PICTURE=""
if package_known; then run_dpkg --purge "$PKG" || fail "dpkg --purge after the removal failed"; fi
[ ! -e "$PREFIX" ] && ! package_known && [ "$(share_listing)" = "$shares_before" ] &&
  pass "the machine is as the test found it" || fail "the machine differs from what the test found"

e2e_end
