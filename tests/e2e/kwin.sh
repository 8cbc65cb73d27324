#!/usr/bin/env bash
# The program under KWin 5.27, the compositor of KDE Plasma: kwin_wayland on its virtual backend
# with one output of 1920 x 1080 and its Xwayland, and the program once as a native Wayland client
# (both displays set, in a Wayland session: Qt picks Wayland by itself) and once through Xwayland.
# In each the shared checks of desktop-session.sh: it stays up, maximized over the work area, with
# the resize placement for its client size and the splash fitted in the white panel, named and
# matched to its menu entry, Next and Exit clicked, nothing on its standard error.
#
# usage: kwin.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=desktop-session.sh
source "$(dirname "$0")/desktop-session.sh"
desktop_enter_namespaces "$@"
desktop_private_folders "$1"
e2e_begin kwin

SCREEN_W=1920 SCREEN_H=1080
# shellcheck source=kwin-session.sh
source "$(dirname "$0")/kwin-session.sh"
# shellcheck source=desktop-print.sh
source "$(dirname "$0")/desktop-print.sh"
trap 'status=$?; set +e; kwin_stop; desktop_session_stop; (exit $status); e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
copy_program "$1" "$app_dir"
make_fixture_data "$app_dir/Data"
desktop_session_start "$app_dir/frimble"

kwin_start "$SCREEN_W" "$SCREEN_H"
desktop_check_program native "$app_dir/frimble" kwin-native || true
desktop_check_program xwayland "$app_dir/frimble" kwin-xwayland || true
desktop_check_error_box native "$app_dir/frimble" kwin-native-box || true
desktop_check_error_box xwayland "$app_dir/frimble" kwin-xwayland-box || true
desktop_check_print native "$app_dir/frimble" kwin-native-print documents || true
desktop_check_print xwayland "$app_dir/frimble" kwin-xwayland-print home || true
kwin_stop
e2e_end
