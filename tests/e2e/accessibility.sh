#!/usr/bin/env bash
# The program as a screen reader or a switch user meets it, through AT-SPI: a private session bus with
# the accessibility bus (at-spi-bus-launcher, accessibility switched on) and its registry, the program
# under Xvfb, and pyatspi reading the tree. The four buttons are push buttons found by their captions,
# Press on Next and Back steps through the pictures and the picture's name follows, Press on Exit ends
# the program with status 0; a second picture too short to read brings up an alert whose message and
# OK button can be read and pressed, and the program goes on.
#
# usage: accessibility.sh PATH-TO-frimble
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin accessibility

atspi_libexec=/usr/libexec
bus_pid="" launcher_pid="" registry_pid="" a11y_bus_pids=""

# Stops the buses after the program and before the display (the launcher's bus knows the display).
stop_buses() {
  stop_pid "$registry_pid" at-spi2-registryd
  registry_pid=""
  stop_pid "$launcher_pid" at-spi-bus-launcher
  launcher_pid=""
  # The accessibility bus is the launcher's child: it goes with the launcher, or else here.
  local pid
  for pid in $a11y_bus_pids; do
    if kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  a11y_bus_pids=""
  stop_pid "$bus_pid" dbus-daemon
  bus_pid=""
}
# The program first, then the buses it spoke on; e2e_cleanup then stops the display and ends with the
# status the script had.
accessibility_cleanup() {
  local status=$? pid
  set +e  # a step that fails must not end the clean-up half way
  for pid in "${E2E_PIDS[@]}"; do stop_pid "$pid" "program"; done
  E2E_PIDS=()
  stop_buses
  (exit "$status")
  e2e_cleanup
}
trap accessibility_cleanup EXIT

# Private places: the runtime folder holds the accessibility bus's socket, GSettings keeps nothing,
# and no desktop bus or service of the caller is reached.
export XDG_RUNTIME_DIR="$E2E_SCRATCH/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=memory
unset AT_SPI_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY

e2e_display 1024x768

# A session bus that starts no services by itself: everything on it is started, and stopped, here.
cat >"$E2E_SCRATCH/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$E2E_SCRATCH/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$E2E_SCRATCH/session.conf" --nofork --nopidfile >"$E2E_ARTEFACTS/session-bus.log" 2>&1 &
bus_pid=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_SCRATCH/session-bus"
wait_until 20 test -S "$E2E_SCRATCH/session-bus" || fatal "the session bus did not start"

"$atspi_libexec/at-spi-bus-launcher" --launch-immediately --a11y=1 >"$E2E_ARTEFACTS/bus-launcher.log" 2>&1 &
launcher_pid=$!
wait_until 20 bus_has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus || fatal "at-spi-bus-launcher did not come up"
a11y_address=$(dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress | xargs)
a11y_bus_pids=$(ps -o pid= --ppid "$launcher_pid" | xargs)
[[ $a11y_address == unix:* ]] || fatal "no accessibility bus: \"$a11y_address\""
pass "accessibility bus at $a11y_address (dbus-daemon $a11y_bus_pids)"

"$atspi_libexec/at-spi2-registryd" >"$E2E_ARTEFACTS/registryd.log" 2>&1 &
registry_pid=$!
wait_until 20 bus_has_owner "$a11y_address" org.a11y.atspi.Registry || fatal "at-spi2-registryd did not come up"

# Runs the program on a data folder beside it, and the AT-SPI script on it; SCENARIO is what the
# script does (steps, alert).
run_scenario() {
  local scenario=$1 app_dir=$2 reader_status=0
  start_program "program-$scenario.log" "$app_dir/frimble"
  /usr/bin/python3 "$E2E_DIR/accessibility.py" "$scenario" "$APP_PID" "$app_dir/Data" \
    >"$E2E_ARTEFACTS/reader-$scenario.log" 2>&1 || reader_status=$?
  sed 's/^/  /' "$E2E_ARTEFACTS/reader-$scenario.log"
  grep -q '^FAIL' "$E2E_ARTEFACTS/reader-$scenario.log" && fail "$scenario: the reader found faults (above)"
  [ "$reader_status" -eq 0 ] || fail "$scenario: the reader ended with status $reader_status"
  if ! wait_for_exit "$APP_PID" 20; then
    screenshot "$E2E_ARTEFACTS/still-running-$scenario.png"
    fail "$scenario: the program still runs 20 s after Press on Exit"
    stop_pid "$APP_PID" program
    forget_pid "$APP_PID"
  elif [ "$APP_STATUS" -eq 0 ]; then
    pass "$scenario: Press on Exit ended the program with status 0"
  else
    fail "$scenario: the program ended with status $APP_STATUS"
  fi
}

make_app() {
  mkdir -p "$1/Data"
  cp "$2" "$1/frimble"
}

raw="$E2E_SCRATCH/raw"
mkdir -p "$raw"
draw_page "$raw/splash.png" 600 800 "circle 300,400 300,150"
draw_page "$raw/castle.gif" 500 300 "rectangle 150,100 350,200"

# Two pictures: Next shows the second and Back the first again.
steps="$E2E_SCRATCH/steps"
make_app "$steps" "$1"
toggle_concealment "$raw/splash.png" "$steps/Data/Splashscreen.rzz"
toggle_concealment "$raw/castle.gif" "$steps/Data/Castle.rzz"
run_scenario steps "$steps"

# A second picture of five bytes: its show raises the error.
alert="$E2E_SCRATCH/alert"
make_app "$alert" "$1"
toggle_concealment "$raw/splash.png" "$alert/Data/Splashscreen.rzz"
printf 'short' >"$alert/Data/Short.rzz"
run_scenario alert "$alert"

# Nothing of the buses is left running.
started="$bus_pid $launcher_pid $registry_pid $a11y_bus_pids"
stop_buses
for pid in $started; do
  # The accessibility bus is not ours to reap: it is gone once its new parent has reaped it.
  wait_until 10 bash -c "! kill -0 $pid" || fail "process $pid still runs after the buses were stopped"
done
e2e_end
