#!/usr/bin/env bash
# The program under GNOME Shell 43, Debian 12's default desktop: the shell headless with one virtual
# monitor of 1920 x 1080, and the program once as a native Wayland client (as a GNOME user starts
# it: Qt picks Wayland by itself) and once through the shell's Xwayland. In each the shared checks of
# desktop-session.sh: it stays up, maximized over the work area below the top bar, with the
# resize placement for its client size and the splash fitted in the white panel, named and matched
# to its menu entry, Next and Exit clicked, nothing on its standard error.
#
# The shell answers the test through a test extension of its own that puts it in unsafe mode:
# org.gnome.Shell.Eval tells the window's facts and clicks with a Clutter virtual pointer, and
# org.gnome.Shell.Screenshot takes the screenshots.
#
# usage: gnome-shell.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=desktop-session.sh
source "$(dirname "$0")/desktop-session.sh"
desktop_enter_namespaces "$@"
desktop_private_folders
e2e_begin gnome-shell

SCREEN_W=1920 SCREEN_H=1080
SHELL_PID=""
stop_shell() {
  stop_pid "$SHELL_PID" gnome-shell
  SHELL_PID=""
}
trap 'stop_shell; desktop_session_stop; e2e_cleanup' EXIT

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
cp "$1" "$app_dir/frimble"
make_fixture_data "$app_dir/Data"
desktop_session_start "$app_dir/frimble"
# shellcheck source=gnome-shell-session.sh
source "$(dirname "$0")/gnome-shell-session.sh"

gnome_shell_start "$SCREEN_W" "$SCREEN_H"
desktop_check_program native "$app_dir/frimble" gnome-native || true
desktop_check_program xwayland "$app_dir/frimble" gnome-xwayland || true
stop_shell
e2e_end
