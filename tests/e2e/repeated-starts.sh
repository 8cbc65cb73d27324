#!/usr/bin/env bash
# The program started again and again, as from a desktop's menu: each start shows its window, and its
# error output holds nothing beyond the notice Qt gives where there is no runtime folder. The first
# picture is read and decoded on a thread of its own while Qt starts, and Qt takes the first thread
# that uses any of its objects for the program's main one: work on that thread that touched one
# before QApplication would have some starts say "QApplication was not created in the main() thread"
# (a decode of the artworks tried there lost that race one start in three to twelve).
#
# usage: repeated-starts.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin repeated-starts

app_dir="$E2E_SCRATCH/app"
mkdir -p "$app_dir"
copy_program "$1" "$app_dir"
make_fixture_data "$app_dir/Data"
e2e_display 1024x768

starts=12
quiet=0
for i in $(seq "$starts"); do
  log="start-$i.log"
  start_program "$log" "$app_dir/frimble"
  wait_for_window "$APP_PID" "$CAPTION" 30 >/dev/null || fatal "start $i: no window \"$CAPTION\" showed"
  stop_pid "$APP_PID" "program"
  forget_pid "$APP_PID"
  said=$(grep -Ev '^QStandardPaths: XDG_RUNTIME_DIR not set' "$E2E_ARTEFACTS/$log" || true)
  if [ -z "$said" ]; then
    quiet=$((quiet + 1))
  else
    fail "start $i said: $said"
  fi
done
[ "$quiet" -eq "$starts" ] && pass "$starts starts, each showed its window and said nothing"

e2e_end
