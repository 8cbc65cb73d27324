#!/usr/bin/env bash
# Clicks Next CLICKS times on the sample collection under Xvfb and checks that the program's resident
# memory and its open files stay flat, that it is still answering, and that Data is unchanged. The
# program leaves by its Exit button, so that a sanitizer build reports any leak at exit.
#   next-clicks.sh FRIMBLE DATA CLICKS [resident|leaks-at-exit]
# resident (the default) checks that resident memory stays flat; leaks-at-exit, for a sanitizer build
# whose allocator keeps freed memory aside, leaves memory to LeakSanitizer's report at exit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib-display.sh"
frimble=$1 data=$2 clicks=$3 memory=${4:-resident}

work=$(mktemp -d "${TMPDIR:-/tmp}/frimble-endurance.XXXXXX")
pid=""
cleanup() {
  [ -n "$pid" ] && stop_pid "$pid" frimble
  display_stop
  rm -rf "$work"
}
trap cleanup EXIT

cp "$frimble" "$work/frimble"
cp -r "$data" "$work/Data"
(cd "$work/Data" && sha256sum -- * | sort) >"$work/before.sums"

display_start 1280x800
"$work/frimble" 2>"$work/stderr.log" &
pid=$!
wait_for_window "$pid" "Frimble Colouring Pictures" 60 >/dev/null
sleep 1

# The window is maximized over the whole 1280 x 800 screen less openbox's title bar; the buttons are
# placed from the client size, which xdotool reports.
win=$(xdotool search --onlyvisible --pid "$pid" --name "^Frimble Colouring Pictures\$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$win")"
CW=$WIDTH CH=$HEIGHT
next_x=$((X + CW / 2 + 10 + 60))
next_y=$((Y + CH - 60 - 100 + 20))

rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
fds() { ls "/proc/$pid/fd" | wc -l; }

click_next() {
  local n=$1 i
  for ((i = 0; i < n; i++)); do
    xdotool mousemove "$next_x" "$next_y" click 1
  done
}

# Warm up over the collection twice, then measure.
click_next 20
sleep 0.5
# The clicks must really step: one more click changes what the panel shows.
screenshot "$work/before.png"
click_next 1
sleep 0.5
screenshot "$work/after.png"
changed=$(/usr/bin/compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
if [ "${changed%% *}" = 0 ]; then
  echo "endurance: a click on Next changed nothing on screen" >&2
  exit 1
fi
rss_start=$(rss) fds_start=$(fds)
click_next "$clicks"
sleep 1
rss_end=$(rss) fds_end=$(fds)
echo "endurance: $clicks clicks: RSS ${rss_start} kB -> ${rss_end} kB, open files ${fds_start} -> ${fds_end}"

status=0
kill -0 "$pid" 2>/dev/null || { echo "endurance: the program ended during the clicks" >&2; exit 1; }
if ((fds_end > fds_start)); then
  echo "endurance: open files grew from $fds_start to $fds_end" >&2
  status=1
fi
# Allow for the allocator's noise; a leak of even one small picture per click would be far above it.
if [ "$memory" = resident ] && ((rss_end - rss_start > 20000)); then
  echo "endurance: resident memory grew by $((rss_end - rss_start)) kB" >&2
  status=1
fi

# Leave through Exit, at the centre of its place in the resize placement.
xdotool mousemove $((X + CW - 129 - 20 + 64)) $((Y + CH - 40 - 20 + 20)) click 1
for ((i = 0; i < 300; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "endurance: Exit did not end the program" >&2
  exit 1
fi
set +e
wait "$pid"
code=$?
set -e
pid=""
if ((code != 0)); then
  echo "endurance: the program exited with status $code" >&2
  cat "$work/stderr.log" >&2
  status=1
fi
if grep -q "ERROR: LeakSanitizer\|ERROR: AddressSanitizer\|runtime error:" "$work/stderr.log"; then
  echo "endurance: the sanitizers reported:" >&2
  cat "$work/stderr.log" >&2
  status=1
fi

(cd "$work/Data" && sha256sum -- * | sort) >"$work/after.sums"
if ! diff -u "$work/before.sums" "$work/after.sums"; then
  echo "endurance: Data changed" >&2
  status=1
fi
exit $status
