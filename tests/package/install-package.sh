#!/usr/bin/env bash
# The Debian package as a parent meets it: made by cpack from the build tree, checked by lintian,
# installed with dpkg, the program started by its menu entry's command as an ordinary user (nobody) on
# the installed, read-only collection, a picture added as root and seen on screen, the package
# installed again over itself, removed and purged.
# Checks the package's fields and Depends; the layout Debian uses for a program with private files
# (program and tool under /usr/lib/PKG with Data beside them, a link to the collection under
# /usr/share/PKG, the commands linked from /usr/bin, copyright, changelog, manual pages); the hardening
# of the binaries; the menu entry, its icons and the software-centre entry, each as its validator
# sees it; the splash on screen when the program starts through its /usr/bin link; the tool on the
# read-only collection; that an upgrade and a removal keep the picture the owner added; and that once
# the package is purged nothing of it is left but that picture.
# dpkg installs into a private overlay of the machine's /usr, /etc and /var, in a mount namespace of
# the test's own: the machine itself never changes, and other tests may run beside this one and see
# nothing of it. The overlay needs root, so the test skips otherwise.
#
# usage: install-package.sh BUILD-DIR VERSION with-tool|without-tool
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a private overlay of the system's folders needs root"
  exit 77
fi
if [ -z "${FRIMBLE_PACKAGE_OVERLAY:-}" ]; then
  FRIMBLE_PACKAGE_OVERLAY=$(mktemp -d "${TMPDIR:-/tmp}/frimble-package-overlay.XXXXXX")
  export FRIMBLE_PACKAGE_OVERLAY
  status=0
  unshare --mount --propagation private bash "$0" "$@" || status=$?
  rm -rf "$FRIMBLE_PACKAGE_OVERLAY"
  exit "$status"
fi
# Inside the namespace: writes to these folders land in a tmpfs that goes with the namespace.
mount -t tmpfs -o mode=700 frimble-overlay "$FRIMBLE_PACKAGE_OVERLAY"
for folder in /usr /etc /var; do
  mkdir -p "$FRIMBLE_PACKAGE_OVERLAY/upper$folder" "$FRIMBLE_PACKAGE_OVERLAY/work$folder"
  mount -t overlay overlay \
    -o "lowerdir=$folder,upperdir=$FRIMBLE_PACKAGE_OVERLAY/upper$folder,workdir=$FRIMBLE_PACKAGE_OVERLAY/work$folder" "$folder"
done
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_begin package-install
# A command that fails where no check expects it ends the test: name it rather than end silently.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND ended with status $?" >&2' ERR

build_dir=$1 version=$2 tool=$3

readonly PKG=frimble-colouring-pictures
readonly PRIVATE=/usr/lib/$PKG
readonly SHARE=/usr/share/$PKG
readonly COLLECTION=$SHARE/Data
readonly DOC=/usr/share/doc/$PKG
readonly APPS=/usr/share/applications
readonly HICOLOR=/usr/share/icons/hicolor
readonly METAINFO=/usr/share/metainfo
readonly ICON_SIZES=(16 24 32 48 64 128 256)
# The runtime libraries the program needs, by their Debian 12 package names, and Qt's Wayland plugin,
# which it loads at run time on a Wayland desktop.
readonly RUNTIME_PACKAGES=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libpng16-16 libgif7
                           libjpeg62-turbo qt6-wayland)

commands=(frimble)
[ "$tool" = with-tool ] && commands+=(frimble-pictures)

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

# Everything under the share folders that other packages fill too, by name. The caches are rebuilt by
# the system's own dpkg triggers whenever any package touches these folders, so only their names count.
share_listing() {
  { find "$APPS" "$HICOLOR" "$METAINFO" -not -name '*.cache' 2>/dev/null || true; } | sort
}

# Anything on the machine named after the program, or inside a folder that is: its folders, links,
# pages and entries, and (with "dpkg") what dpkg keeps about it.
frimble_paths() {
  local places=(/usr /etc)
  [ "${1:-}" = dpkg ] && places+=(/var/lib/dpkg/info)
  { find "${places[@]}" -xdev -ipath '*frimble*' 2>/dev/null || true; } | sort
}

# After the package has gone (WHEN says how): none of its paths is left but the owner's picture and
# the folders that hold it, nothing named after it, and the share folders as they were.
check_nothing_left() {
  local when=$1 left path
  left=$(while read -r path; do
           [ -e "$path" ] || [ -L "$path" ] || continue
           case $path in
             "$SHARE" | "$COLLECTION" | "$OWNER_PICTURE") ;;
             *) [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 || echo "$path" ;;
           esac
         done <<<"$installed_paths")
  [ -z "$left" ] && pass "$when: no file of the package is left" || fail "$when: left behind: $(xargs <<<"$left")"
  left=$(frimble_paths)
  want_left=$(printf '%s\n' "$SHARE" "$COLLECTION" "$OWNER_PICTURE" | sort)
  [ "$left" = "$want_left" ] && pass "$when: only the owner's picture is left, in $COLLECTION" ||
    fail "$when: on the machine: $(xargs <<<"$left")"
  [ "$(share_listing)" = "$shares_before" ] && pass "$when: the share folders hold what they held before" ||
    fail "$when: the share folders changed: $(diff <(echo "$shares_before") <(share_listing) | xargs)"
  if [ -f "$HICOLOR/icon-theme.cache" ]; then
    ! grep -aq "$PKG" "$HICOLOR/icon-theme.cache" && pass "$when: the icon cache no longer knows the icon" ||
      fail "$when: the icon cache still lists $PKG"
  fi
}

OWNER_PICTURE=$COLLECTION/own-picture.rzz  # the picture the test adds as root; the clean-up deletes it
added_picture=no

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
  if [ "$added_picture" = yes ]; then
    rm -f "$OWNER_PICTURE"
    # The folders did not exist before the test: remove what dpkg kept for the picture.
    rmdir "$COLLECTION" "$SHARE" 2>/dev/null || true
  fi
  (exit "$status")
  e2e_cleanup
}
trap package_cleanup EXIT

if package_known; then
  echo "note: $PKG was installed when the test began (an earlier run?): purging it first"
  run_dpkg --purge "$PKG" || fatal "could not purge the $PKG found installed"
fi
[ -z "$(frimble_paths dpkg)" ] || fatal "files named after the program belong to no package: $(frimble_paths dpkg | xargs)"
shares_before=$(share_listing)

# --- making the package ------------------------------------------------------------------------------

# The packager, whose name and address sign the package; a test's own, on a domain reserved for tests.
export DEBFULLNAME="Frimble package test" DEBEMAIL="package-test@frimble.test"

[ -f "$build_dir/CPackConfig.cmake" ] ||
  fatal "no CPackConfig.cmake in $build_dir: the packaging folder is not part of the build"
cmake --build "$build_dir" --target "${commands[@]}" packaging_docs >"$E2E_ARTEFACTS/build.log" 2>&1 ||
  fatal "building ${commands[*]} failed (see build.log)"

out_dir="$E2E_SCRATCH/package"
(cd "$build_dir" && cpack -G DEB -B "$out_dir") >"$E2E_ARTEFACTS/cpack.log" 2>&1 ||
  { tail -n 30 "$E2E_ARTEFACTS/cpack.log" >&2; fatal "cpack failed"; }
deb_name="${PKG}_${version}_$(dpkg --print-architecture).deb"
deb="$out_dir/$deb_name"
[ -f "$deb" ] || fatal "cpack made no $deb_name: $(find "$out_dir" -maxdepth 1 -name '*.deb' -printf '%f ')"
pass "cpack made $deb_name"
cp "$deb" "$E2E_ARTEFACTS/"

# lintian as Debian's archive runs it, pedantic tags included; informational tags are listed too, so
# that the hardening ones (which lintian reports only as information) show.
chmod 755 "$E2E_SCRATCH" "$out_dir"
lintian_status=0
lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$E2E_ARTEFACTS/lintian.log" 2>&1 || lintian_status=$?
faults=$(grep -E '^[EWP]: ' "$E2E_ARTEFACTS/lintian.log" || true)
hardening=$(grep -E '^I: .* hardening-' "$E2E_ARTEFACTS/lintian.log" || true)
if [ "$lintian_status" -eq 0 ] && [ -z "$faults" ] && [ -z "$hardening" ]; then
  pass "lintian reports no error, no warning and no hardening tag ($(grep -c '^[IPX]: ' "$E2E_ARTEFACTS/lintian.log" || true) other notes)"
else
  fail "lintian (status $lintian_status): $(xargs <<<"$faults $hardening")"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Maintainer)" = "$DEBFULLNAME <$DEBEMAIL>" ] && [ -z "$(field Homepage)" ] &&
  pass "the packager is its Maintainer, and it names no homepage" ||
  fail "Maintainer \"$(field Maintainer)\", Homepage \"$(field Homepage)\""
[ "$(field Package)" = "$PKG" ] && [ "$(field Version)" = "$version" ] &&
  pass "package $PKG, version $version" || fail "package $(field Package), version $(field Version)"

# Depends, by package name; every library the binaries need must be named there.
depends=$(field Depends | sed 's/[,|]/\n/g' | sed 's/^ *//; s/[ (].*//' | sort -u)
for name in "${RUNTIME_PACKAGES[@]}"; do
  grep -qx "$name" <<<"$depends" && pass "Depends names $name" || fail "Depends lacks $name: $(field Depends)"
done

unpacked="$E2E_SCRATCH/unpacked"
mkdir -p "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
for command in "${commands[@]}"; do
  binary="$unpacked$PRIVATE/$command"
  [ -f "$binary" ] && [ -x "$binary" ] || { fail "$PRIVATE/$command is not in the package"; continue; }
  while read -r soname; do
    # No early exit in these pipes: a reader that stops early would end the writer with SIGPIPE.
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so && / => / && !found { print $NF; found = 1 }')
    [ -n "$path" ] || { fail "$command needs $soname, which this machine lacks"; continue; }
    # dpkg knows a file by the path its package gave, which on a merged /usr may be either one.
    owner=$({ dpkg-query -S "$path" || dpkg-query -S "$(readlink -f "$path")" || true; } 2>/dev/null |
            sed -n '1s/[:,].*//p')
    grep -qx "$owner" <<<"$depends" && pass "$command needs $soname: $owner is in Depends" ||
      fail "$command needs $soname of ${owner:-no package}, which Depends does not name"
  done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

  # Hardening: every symbol bound at load time, the libc calls the compiler can check fortified.
  dynamic=$(readelf -d "$binary")
  grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*NOW' <<<"$dynamic" && [[ $(readelf -lW "$binary") == *GNU_RELRO* ]] &&
    pass "$command is linked with full RELRO (BIND_NOW)" || fail "$command is not linked with -z relro -z now"
  fortified=$(readelf --dyn-syms -W "$binary" | grep -Eo '__[a-z_]+_chk' | sort -u | xargs || true)
  [ -n "$fortified" ] && pass "$command calls fortified libc functions: $fortified" ||
    fail "$command calls no fortified libc function: built without _FORTIFY_SOURCE?"
done

description=$(field Description)
summary=$(head -n1 <<<"$description")
long_lines=$(tail -n +2 <<<"$description" | grep -vc '^ *\.\{0,1\} *$' || true)
[ -n "$summary" ] && [ "${#summary}" -le 80 ] && [ "$long_lines" -ge 2 ] &&
  pass "a short description (\"$summary\") and a long one of $long_lines lines" ||
  fail "description: summary \"$summary\", $long_lines lines of long description"

# --- the documents in the package --------------------------------------------------------------------

copyright="$unpacked$DOC/copyright"
if [ -f "$copyright" ] &&
   head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
  pass "$DOC/copyright is in the machine-readable format"
else
  fail "$DOC/copyright is missing or not machine-readable"
fi
# The licence paragraph holds the project's licence word for word (continuation lines, "." for blank).
licence=$(awk '/^License: Expat$/ { n++ } n == 2 && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$copyright")
[ "$licence" = "$(tail -n +5 "$REPO_DIR/LICENSE")" ] && pass "the copyright file's Expat licence is the project's" ||
  fail "the copyright file's licence text differs from LICENSE"

changelog="$unpacked$DOC/changelog.gz"
gzip -dc "$changelog" >"$E2E_SCRATCH/changelog" 2>/dev/null || true
changelog_version=$(dpkg-parsechangelog -l "$E2E_SCRATCH/changelog" -S Version 2>/dev/null || true)
[ "$changelog_version" = "$version" ] && pass "$DOC/changelog.gz is a Debian changelog whose last entry is $version" ||
  fail "$DOC/changelog.gz: last entry \"$changelog_version\", the package is $version"

for command in "${commands[@]}"; do
  page="$unpacked/usr/share/man/man1/$command.1.gz"
  [ -f "$page" ] || { fail "no manual page man1/$command.1.gz"; continue; }
  # man's own check, as lintian runs it: groff's warnings are faults of the page.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || echo "man failed")
  whatis=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | awk '/^NAME/ { getline; print; exit }' | xargs)
  [ -z "$warnings" ] && [[ $whatis == "$command - "* ]] && pass "man1/$command.1.gz reads \"$whatis\"" ||
    fail "man1/$command.1.gz: name line \"$whatis\", warnings: $(xargs <<<"$warnings")"
done
# The buttons are named on one line of the page, as the window shows them.
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/frimble.1.gz" 2>/dev/null >"$E2E_SCRATCH/frimble.txt"
grep -Eq '^ +<< Back and Next >>$' "$E2E_SCRATCH/frimble.txt" && grep -q 'step through the collection' "$E2E_SCRATCH/frimble.txt" &&
  pass "man1/frimble.1.gz lists \"<< Back and Next >>\" as one item" ||
  fail "man1/frimble.1.gz renders the buttons as: $(grep -E 'Back|Next' "$E2E_SCRATCH/frimble.txt" | xargs)"

# --- installing it ----------------------------------------------------------------------------------

run_dpkg -i "$deb" || fatal "dpkg -i $deb_name failed (see dpkg.log)"
package_installed && pass "dpkg installed $PKG" || fatal "$PKG is not installed after dpkg -i"
installed_paths=$(dpkg-query -L "$PKG")

# The private folder: program and tool, Data beside them as a link to the collection; the commands.
for command in "${commands[@]}"; do
  [ -f "$PRIVATE/$command" ] && [ ! -L "$PRIVATE/$command" ] && [ -x "$PRIVATE/$command" ] &&
    pass "$PRIVATE/$command is installed" || fail "$PRIVATE/$command is missing or not an executable file"
  [ -L "/usr/bin/$command" ] && [ "$(readlink -f "/usr/bin/$command")" = "$PRIVATE/$command" ] &&
    [[ $(readlink "/usr/bin/$command") != /* ]] &&
    pass "/usr/bin/$command is a relative link to it" ||
    fail "/usr/bin/$command is not a relative link to $PRIVATE/$command: $(ls -l "/usr/bin/$command" 2>&1)"
done
module="$PRIVATE/modules/frimble-printing.so"
[ -f "$module" ] && [ ! -L "$module" ] && [ "$(stat -c %a "$module")" = 644 ] &&
  pass "$module, the printing module, is installed in the program's folder" ||
  fail "$module is missing, a link, or not mode 644: $(ls -l "$module" 2>&1)"
[ -L "$PRIVATE/Data" ] && [ "$(readlink -f "$PRIVATE/Data")" = "$COLLECTION" ] &&
  pass "$PRIVATE/Data is a link to $COLLECTION" || fail "$PRIVATE/Data: $(ls -ld "$PRIVATE/Data" 2>&1)"
data_digest=$(folder_digest "$REPO_DIR/data/Data")
[ "$(folder_digest "$COLLECTION")" = "$data_digest" ] &&
  pass "$COLLECTION holds the sample collection, $(wc -l <<<"$data_digest") pictures" ||
  fail "$COLLECTION differs from the sample collection"

# The tool's converter, which no user runs by hand, in the program's own libexec folder.
HELPERS=/usr/libexec/frimble-colouring-pictures
[ -x "$HELPERS/frimble-convert" ] && pass "$HELPERS/frimble-convert is installed" ||
  fail "$HELPERS/frimble-convert is missing"

# Everything installed belongs to root, nothing is writable by anyone else, and everything is in the
# places Debian gives it.
while read -r path; do
  case $path in
    "$PRIVATE" | "$PRIVATE"/* | "$SHARE" | "$SHARE"/* | "$DOC" | "$DOC"/* | /usr/bin/frimble*) ;;
    /usr/share/man/man1/frimble*.1.gz | "$APPS"/* | "$HICOLOR"/* | "$METAINFO"/*) ;;
    "$HELPERS" | "$HELPERS"/*) ;;
    /. | /usr | /usr/bin | /usr/lib | /usr/libexec | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1) continue ;;
    /usr/share/icons | "$APPS" | "$HICOLOR" | "$METAINFO") continue ;;
    *) fail "the package installs $path, outside the places of its layout" ;;
  esac
  read -r owner mode <<<"$(stat -c '%U:%G %a' "$path")"
  if [ -L "$path" ]; then continue; fi
  if [ "$owner" != root:root ] || (((8#$mode & 8#022) != 0)); then
    fail "$path is $owner, mode $mode: it should be root's and writable by root alone"
  fi
done <<<"$installed_paths"
pass "the installed files belong to root and are writable by root alone"
[ "$(stat -c '%U %a' "$COLLECTION")" = "root 755" ] && pass "$COLLECTION is root's, mode 755" ||
  fail "$COLLECTION is $(stat -c '%U %a' "$COLLECTION")"

# --- the desktop entry, its icons and the software-centre entry ---------------------------------------

entry="$APPS/$PKG.desktop"
[ -f "$entry" ] || fatal "no desktop entry $entry: $(compgen -G "$APPS/frimble*" | xargs)"
validate_status=0
desktop-file-validate "$entry" >"$E2E_ARTEFACTS/desktop-file-validate.log" 2>&1 || validate_status=$?
# Not even a hint: two main categories, for one, draw one.
[ "$validate_status" -eq 0 ] && [ ! -s "$E2E_ARTEFACTS/desktop-file-validate.log" ] &&
  pass "desktop-file-validate has nothing to say about $entry" ||
  fail "desktop-file-validate ($validate_status): $(xargs <"$E2E_ARTEFACTS/desktop-file-validate.log")"
entry_key() { awk -v key="$1=" 'index($0, key) == 1 && !found { print substr($0, length(key) + 1); found = 1 }' "$entry"; }
[ "$(entry_key Type)" = Application ] && [ "$(entry_key Name)" = "$CAPTION" ] &&
  pass "the entry is an application named \"$CAPTION\"" ||
  fail "the entry's Type is \"$(entry_key Type)\" and Name \"$(entry_key Name)\""
# The main categories of freedesktop.org's menus; the entry names exactly one, so menus list it once.
main_categories=$(tr ';' '\n' <<<"$(entry_key Categories)" |
  grep -Ex 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$(wc -l <<<"$main_categories")" -eq 1 ] && [ -n "$main_categories" ] &&
  pass "the entry has one main category, $main_categories" || fail "its categories are $(entry_key Categories)"
[ "$(entry_key StartupNotify)" = true ] && pass "the entry asks for startup notification" ||
  fail "the entry's StartupNotify is \"$(entry_key StartupNotify)\""
read -r -a exec_command <<<"$(entry_key Exec)"
[ "${exec_command[*]}" = frimble ] && pass "it starts frimble, the command on the PATH" ||
  fail "its Exec is \"$(entry_key Exec)\", expected frimble"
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

mapfile -t metainfos < <(compgen -G "$METAINFO/*.metainfo.xml" | xargs -r grep -l "$PKG.desktop" || true)
if [ "${#metainfos[@]}" -eq 1 ]; then
  metainfo=${metainfos[0]}
  # The one note a plain component id costs (packaging/CMakeLists.txt says why the id is plain) is
  # lowered to information; anything else appstreamcli has to say is a fault.
  appstream_status=0
  appstreamcli validate --no-net --pedantic --no-color --override=cid-desktopapp-is-not-rdns=info "$metainfo" \
    >"$E2E_ARTEFACTS/appstream.log" 2>&1 || appstream_status=$?
  notes=$(grep -Ev "^✔ Validation was successful|^I: $PKG:[0-9]+: (cid-desktopapp-is-not-rdns|cid-contains-hyphen) $PKG\$|^\$" \
    "$E2E_ARTEFACTS/appstream.log" || true)
  [ "$appstream_status" -eq 0 ] && [ -z "$notes" ] &&
    pass "appstreamcli validate --pedantic accepts $metainfo, noting only its plain id" ||
    fail "appstreamcli validate ($appstream_status): $(xargs <"$E2E_ARTEFACTS/appstream.log")"
  for element in summary description launchable; do
    grep -q "<$element" "$metainfo" || fail "$metainfo has no <$element>"
  done
  [ "$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")" = "$PKG" ] && pass "its component id is $PKG" ||
    fail "its component id is not $PKG: $(grep '<id>' "$metainfo")"
  # Nothing it names lies at an address the project does not have.
  ! grep -Eq '<url|<screenshot|example\.' "$metainfo" && pass "it names no homepage, screenshot or placeholder" ||
    fail "it names an address: $(grep -E '<url|<screenshot|example\.' "$metainfo" | xargs)"
  metainfo_keywords=$(sed -n 's|.*<keyword>\(.*\)</keyword>.*|\1|p' "$metainfo" | xargs)
  entry_keywords=$(tr ';' ' ' <<<"$(entry_key Keywords)" | xargs)
  [ -n "$entry_keywords" ] && [ "$metainfo_keywords" = "$entry_keywords" ] &&
    pass "the menu entry and the software-centre entry share their keywords: $entry_keywords" ||
    fail "keywords differ: menu entry \"$entry_keywords\", software centre \"$metainfo_keywords\""
else
  fail "expected one metainfo file naming $PKG.desktop in $METAINFO, found: ${metainfos[*]}"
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
"${as_nobody[@]}" test -w "$COLLECTION" && fail "nobody may write into $COLLECTION" ||
  pass "nobody may not write into $COLLECTION"
[ "$("${as_nobody[@]}" sh -c 'command -v frimble')" = /usr/bin/frimble ] &&
  pass "nobody's PATH finds frimble as /usr/bin/frimble" || fail "nobody's PATH does not find /usr/bin/frimble"

# Starts the menu entry's command as nobody on a fresh display and waits for the maximized window;
# sets the layout (main_window_layout) and the inner panel's corner INNER_L INNER_T.
start_as_nobody() {
  e2e_display 1024x768
  start_program "$1" "${as_nobody[@]}" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "${exec_command[@]}"
  wid=$(wait_for_window "$APP_PID" "$CAPTION" 30) || fatal "the installed program showed no window \"$CAPTION\""
  wait_for_maximized "$wid" 20 || fail "not maximized over the work area $WORKAREA: frame $FRAME"
  main_window_layout
  # Inside the panel's border: Left 20, Top 15, Width CW - 40, Height R - 30 in the client area.
  INNER_L=$((WIN_X + PANEL_L + 2)) INNER_T=$((WIN_Y + PANEL_T + 2))
}

# Sets WANT_BOX and WANT_DARK: the dark lines of the plain picture FILE as the program shows it, fitted
# into the panel and centred.
expect_picture() {
  local plain=$1 w h ew eh ex ey fitted="$E2E_SCRATCH/fitted.png"
  read -r w h <<<"$("$IM_IDENTIFY" -format '%w %h' "${plain}[0]")"
  fitted_picture_rect "$w" "$h"
  "$IM_CONVERT" "${plain}[0]" -resize "${PIC_W}x${PIC_H}!" "$fitted"
  read -r ew eh ex ey <<<"$(dark_box "$fitted" "$PIC_W" "$PIC_H" 0 0)"
  WANT_BOX="$ew $eh $((PIC_L + ex)) $((PIC_T + ey))"
  WANT_DARK=$(dark_fraction "$fitted" "$PIC_W" "$PIC_H" 0 0)
}

# Whether the screen shows the expected picture (expect_picture) within SECS; sets SHOT and GOT_BOX.
shows_expected() {
  local secs=$1 deadline got_dark
  deadline=$((SECONDS + secs))
  while :; do
    SHOT="$E2E_SCRATCH/shot.rgb"
    grab "$SHOT"
    GOT_BOX=$(dark_box "$SHOT" $((PANEL_W - 4)) $((PANEL_H - 4)) "$INNER_L" "$INNER_T")
    if box_matches "$GOT_BOX" "$WANT_BOX" 3; then
      got_dark=$(dark_fraction "$SHOT" "$PIC_W" "$PIC_H" "$PIC_L" "$PIC_T")
      awk -v g="$got_dark" -v w="$WANT_DARK" 'BEGIN { exit !(w > 0.01 && g > w * 0.7 && g < w * 1.3) }' && return 0
    fi
    ((SECONDS <= deadline)) || return 1
    sleep 0.2
  done
}

splash="$E2E_SCRATCH/splash.png"
toggle_concealment "$COLLECTION/Splashscreen.rzz" "$splash"
start_as_nobody program.log
expect_picture "$splash"
pass "the installed program, started as nobody through /usr/bin/frimble, shows its window"
if shows_expected 20; then
  pass "it found Data beside its real path: the splash's lines span $GOT_BOX (w h x y) in the panel"
else
  save_png "$SHOT" "$E2E_ARTEFACTS/splash-on-screen.png"
  fail "the dark lines in the panel span $GOT_BOX (w h x y), the splash's would span $WANT_BOX"
fi
click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || true
display_stop
[ "$(folder_digest "$COLLECTION")" = "$data_digest" ] && pass "showing the pictures left $COLLECTION as it was" ||
  fail "$COLLECTION changed while nobody ran the program"

# --- the tool on the read-only collection, and a picture added by root ---------------------------------

# A wide page, unlike any sample's shape, with a frame that makes its dark box the whole picture.
own_picture="$nobody_home/own-picture.png"
draw_page "$own_picture" 800 200 "circle 400,100 400,40"
chmod 644 "$own_picture"
if [ "$tool" = with-tool ]; then
  # Checking only reads, so an ordinary user may; it lists every picture of the collection.
  status=0
  "${as_nobody[@]}" frimble-pictures check >"$E2E_ARTEFACTS/check.out" 2>&1 || status=$?
  missing=$(cd "$COLLECTION" && for f in *.rzz; do grep -qF "$f" "$E2E_ARTEFACTS/check.out" || echo "$f"; done)
  [ "$status" -eq 0 ] && [ -z "$missing" ] && pass "nobody's frimble-pictures check lists every picture" ||
    fail "frimble-pictures check as nobody: status $status, does not list: $(xargs <<<"$missing")"

  # Adding needs write permission: with the folder named and with the default Data beside the tool,
  # the tool says which folder it cannot write, and why, and leaves it as it was.
  for data_option in "--data $PRIVATE/Data" ""; do
    read -r -a options <<<"$data_option"
    status=0
    "${as_nobody[@]}" frimble-pictures add "${options[@]}" "$own_picture" \
      >"$E2E_ARTEFACTS/add.out" 2>"$E2E_ARTEFACTS/add.err" || status=$?
    what="frimble-pictures add ${data_option:+$data_option }as nobody"
    if [ "$status" -eq 1 ] && grep -q "Permission denied" "$E2E_ARTEFACTS/add.err"; then
      pass "$what fails and says: $(head -n1 "$E2E_ARTEFACTS/add.err")"
    else
      fail "$what: status $status, said: $(xargs <"$E2E_ARTEFACTS/add.err")"
    fi
    [ "$(folder_digest "$COLLECTION")" = "$data_digest" ] || fail "$what changed $COLLECTION"
  done

  # The way the README tells a parent to add a picture to the installed collection: as root, with the
  # command on the PATH.
  added_picture=yes
  PATH=/usr/bin:/bin frimble-pictures add "$own_picture" >"$E2E_ARTEFACTS/add-as-root.out" 2>&1 ||
    fail "frimble-pictures add as root failed: $(xargs <"$E2E_ARTEFACTS/add-as-root.out")"
else
  added_picture=yes
  toggle_concealment "$own_picture" "$OWNER_PICTURE"
fi
[ -f "$OWNER_PICTURE" ] && pass "root added $OWNER_PICTURE" || fatal "no $OWNER_PICTURE after adding it"
owner_digest=$(sha256sum <"$OWNER_PICTURE")

# Nobody sees it: Next steps through the collection until the wide page shows (the folder's own order
# decides where it comes).
start_as_nobody program-added.log
expect_picture "$own_picture"
count=$(find "$COLLECTION" -maxdepth 1 -name '*.rzz' | wc -l)
seen=no
for ((step = 1; step < count; step++)); do
  click_control "$NEXT_L" "$NEXT_T" "$NEXT_W" "$NEXT_H"
  if shows_expected 3; then seen=$step; break; fi
done
if [ "$seen" != no ]; then
  pass "nobody sees the added picture after $seen click(s) on Next: its lines span $GOT_BOX"
  save_png "$SHOT" "$E2E_ARTEFACTS/added-picture-on-screen.png"
else
  fail "the added picture (lines at $WANT_BOX) did not show in $((count - 1)) clicks on Next"
fi
click_to_exit "$EXIT_L" "$EXIT_T" "$EXIT_W" "$EXIT_H" Exit || true
display_stop

# --- upgrading over itself, removing, purging ------------------------------------------------------------

run_dpkg -i "$deb" || fail "installing $deb_name over itself failed (see dpkg.log)"
package_installed && [ "$(sha256sum <"$OWNER_PICTURE" 2>/dev/null)" = "$owner_digest" ] &&
  [ "$(folder_digest "$COLLECTION" | grep -vc own-picture.rzz)" -eq "$(wc -l <<<"$data_digest")" ] &&
  pass "installed over itself, the package keeps the added picture beside the samples" ||
  fail "after installing over itself: $(find "$COLLECTION" -printf "%f " 2>&1)"
if [ "$tool" = with-tool ]; then
  "${as_nobody[@]}" frimble-pictures check >"$E2E_ARTEFACTS/check-after-upgrade.out" 2>&1 &&
    grep -q own-picture.rzz "$E2E_ARTEFACTS/check-after-upgrade.out" &&
    pass "frimble-pictures check still lists own-picture.rzz" ||
    fail "after the upgrade check says: $(xargs <"$E2E_ARTEFACTS/check-after-upgrade.out")"
fi

run_dpkg --remove "$PKG" || fail "dpkg --remove failed (see dpkg.log)"
package_installed && fail "$PKG is still installed after dpkg --remove"
[ "$(sha256sum <"$OWNER_PICTURE" 2>/dev/null)" = "$owner_digest" ] &&
  pass "dpkg --remove keeps the added picture as it was" || fail "dpkg --remove lost or changed $OWNER_PICTURE"
check_nothing_left "after the removal"

if package_known; then run_dpkg --purge "$PKG" || fail "dpkg --purge failed (see dpkg.log)"; fi
package_known && fail "dpkg still knows $PKG after the purge" || pass "dpkg purged $PKG"
[ "$(sha256sum <"$OWNER_PICTURE" 2>/dev/null)" = "$owner_digest" ] &&
  pass "the purge keeps the added picture as it was" || fail "the purge lost or changed $OWNER_PICTURE"
check_nothing_left "after the purge"

# Back to the machine as it was: the picture is the test's own.
rm -f "$OWNER_PICTURE"
rmdir "$COLLECTION" "$SHARE"
added_picture=no
[ -z "$(frimble_paths dpkg)" ] && ! package_known && [ "$(share_listing)" = "$shares_before" ] &&
  pass "the machine is as the test found it" || fail "the machine differs from what the test found"

e2e_end
