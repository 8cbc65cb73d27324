#!/usr/bin/env bash
# A private CUPS scheduler for tests and benchmarks: its own configuration, spool, logs and socket in
# one folder, and queues whose device is a PDF file in that folder, a PostScript file, or a driverless
# IPP printer of its own (ippeveprinter on loopback, keeping what it receives). It works as root and as
# an ordinary user alike, and never touches the system's cupsd.
#
#   cups-harness.sh start DIR [OWNER_PID]   start cupsd in DIR (made if missing); with OWNER_PID it
#                                           also stops when that process is gone
#   cups-harness.sh add-queue DIR NAME [--default]
#                                           a queue whose jobs land in DIR/jobs/NAME.pdf (each job
#                                           replaces the last); job names go to DIR/notes/job-names
#   cups-harness.sh add-ipp-queue DIR NAME raster|pdf [MEDIA]
#                                           an IPP Everywhere queue (lpadmin -m everywhere) on a printer
#                                           of its own that takes PWG raster only, or PDF as well, on
#                                           A4, A5 and US Letter with unequal margins (home-printer.conf);
#                                           the printer defaults to US Letter, the queue to MEDIA when
#                                           given (a PWG name); each job it receives is kept in
#                                           DIR/ipp/NAME/
#   cups-harness.sh add-ps-queue DIR NAME   a Generic PostScript queue whose jobs land in DIR/jobs/NAME.ps
#                                           (each job replaces the last; CUPS's PostScript filters make it)
#   cups-harness.sh remove-queue DIR NAME
#   cups-harness.sh wait-idle DIR           wait until no job is pending or printing
#   cups-harness.sh purge DIR               forget every job: history, job files and names
#   cups-harness.sh stop DIR                stop cupsd, the printers and their bus by their pids
#   cups-harness.sh server DIR              print the value for CUPS_SERVER
#
# Clients reach the scheduler through CUPS_SERVER=DIR/cups.sock.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() {
  echo "cups-harness: $*" >&2
  exit 1
}

# Waits up to about ten seconds for a command to succeed.
wait_for() {
  local tries=1000
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.01
  done
}

write_config() {
  local dir=$1
  cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
Browsing No
WebInterface No
LogLevel info
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
  {
    echo "ServerRoot $dir"
    echo "RequestRoot $dir/spool"
    echo "TempDir $dir/tmp"
    echo "CacheDir $dir/cache"
    echo "StateDir $dir/state"
    echo "ErrorLog $dir/log/error_log"
    echo "AccessLog $dir/log/access_log"
    echo "PageLog $dir/log/page_log"
    echo "Printcap $dir/printcap"
    echo "FileDevice Yes"
    if [ "$(id -u)" -ne 0 ]; then
      # An ordinary user's cupsd cannot change to lp; filters run as that user.
      echo "User $(id -un)"
      echo "Group $(id -gn)"
      echo "SystemGroup $(id -gn)"
      echo "LogFileGroup $(id -gn)"
    fi
  } >"$dir/cups-files.conf"
}

start() {
  local dir=$1 owner=${2:-}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ ! -e "$dir/cupsd.pid" ] || die "a scheduler already runs in $dir"
  # Filters run as user lp when cupsd runs as root, so the folder must be open to others.
  chmod 755 "$dir"
  mkdir -p "$dir/spool" "$dir/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin" "$dir/jobs"
  chmod 755 "$dir/bin" "$dir/jobs"
  mkdir -p "$dir/pids"
  if [ "$(id -u)" -eq 0 ]; then
    # Filters such as gstoraster run as lp and make their temporary files here.
    chgrp lp "$dir/tmp" "$dir/jobs"
    chmod 1770 "$dir/tmp"
    chmod 1775 "$dir/jobs"
  fi
  # Where the queue's filter notes each job's name; the filter may run as lp.
  mkdir -p "$dir/notes"
  chmod 1777 "$dir/notes"
  write_config "$dir"
  # A copy of the scheduler: the system's AppArmor profile for /usr/sbin/cupsd does not allow /tmp.
  install -m 755 /usr/sbin/cupsd "$dir/bin/cupsd"
  install -m 755 "$here/passthrough" "$dir/bin/passthrough"
  sed "s|@PASSTHROUGH@|$dir/bin/passthrough|" "$here/frimble-pdf.ppd.in" >"$dir/frimble-pdf.ppd"

  "$dir/bin/cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/cupsd.pid"
  if [ -n "$owner" ]; then
    # Stops the scheduler, and the printers and bus started for it, should the test that owns it end
    # without stopping them.
    (
      while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
      kill "$pid" 2>/dev/null || true
      for f in "$dir"/pids/*.pid; do [ -e "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
      true
    ) </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watcher.pid"
  fi
  # The socket appears once cupsd listens; one request then confirms it answers.
  if ! wait_for test -S "$dir/cups.sock" || ! wait_for scheduler_running "$dir"; then
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop "$dir"
    die "cupsd did not start in $dir"
  fi
}

add_queue() {
  local dir=$1 name=$2 default=${3:-}
  export CUPS_SERVER="$dir/cups.sock"
  # lpadmin warns that printer drivers are deprecated; it says nothing else on success.
  if ! lpadmin -p "$name" -E -v "file://$dir/jobs/$name.pdf" -P "$dir/frimble-pdf.ppd" \
    -o printer-error-policy=abort-job 2>"$dir/log/lpadmin.err"; then
    cat "$dir/log/lpadmin.err" >&2
    die "cannot add queue $name"
  fi
  if [ "$default" = "--default" ]; then
    lpadmin -d "$name"
  fi
}

# A message bus of the scheduler's own: ippeveprinter will not start without DNS-SD, and a private
# system bus (no avahi, no multicast) is enough for it.
start_bus() {
  local dir=$1
  [ ! -e "$dir/pids/dbus.pid" ] || return 0
  mkdir -p "$dir/dbus"
  cat >"$dir/dbus/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/dbus/bus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$dir/dbus/bus.conf" --nofork --nopidfile </dev/null >"$dir/log/dbus.out" 2>&1 &
  echo $! >"$dir/pids/dbus.pid"
  wait_for test -S "$dir/dbus/bus.sock" || die "dbus-daemon did not start in $dir"
}

# Prints a TCP port on loopback that nothing listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

add_ipp_queue() {
  local dir=$1 name=$2 kind=$3 media=${4:-} formats port pid attempt
  case "$kind" in
  raster) formats=image/pwg-raster ;;
  pdf) formats=application/pdf,image/pwg-raster ;;
  *) die "add-ipp-queue: the kind is raster or pdf, not $kind" ;;
  esac
  start_bus "$dir"
  mkdir -p "$dir/ipp/$name"
  # ippeveprinter takes its formats from the attributes file when it is given one.
  { cat "$here/home-printer.conf"; echo "ATTR mimeMediaType document-format-supported ${formats}"; } \
    >"$dir/ipp/$name.conf"
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/dbus/bus.sock" \
      ippeveprinter -n localhost -p "$port" -k -d "$dir/ipp/$name" -a "$dir/ipp/$name.conf" -r off \
      "$name" </dev/null >"$dir/log/ipp-$name.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/pids/ipp-$name.pid"
    until listening "$port"; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    listening "$port" && break
    # Another test took the port first, or the printer failed: try once more on a new one.
    kill "$pid" 2>/dev/null || true
    rm -f "$dir/pids/ipp-$name.pid"
    [ "$attempt" -lt 5 ] || { cat "$dir/log/ipp-$name.out" >&2; die "ippeveprinter $name did not start"; }
  done
  export CUPS_SERVER="$dir/cups.sock"
  if ! lpadmin -p "$name" -E -v "ipp://localhost:$port/ipp/print" -m everywhere 2>"$dir/log/lpadmin.err"; then
    cat "$dir/log/lpadmin.err" >&2
    die "cannot add queue $name"
  fi
  [ -z "$media" ] || lpadmin -p "$name" -o "media=$media"
}

add_ps_queue() {
  local dir=$1 name=$2
  export CUPS_SERVER="$dir/cups.sock"
  if ! lpadmin -p "$name" -E -v "file://$dir/jobs/$name.ps" -P "$here/generic-ps.ppd" \
    2>"$dir/log/lpadmin.err"; then
    cat "$dir/log/lpadmin.err" >&2
    die "cannot add queue $name"
  fi
}

remove_queue() {
  local dir=$1 name=$2
  CUPS_SERVER="$dir/cups.sock" lpadmin -x "$name"
}

scheduler_running() {
  CUPS_SERVER="$1/cups.sock" lpstat -r 2>/dev/null | grep -qx "scheduler is running"
}

no_job_pending() {
  local dir=$1
  [ -z "$(CUPS_SERVER="$dir/cups.sock" lpstat -o 2>/dev/null)" ]
}

wait_idle() {
  local dir=$1
  wait_for no_job_pending "$dir" || die "jobs still pending in $dir"
}

purge() {
  local dir=$1
  CUPS_SERVER="$dir/cups.sock" cancel -a -x
  rm -f "$dir"/jobs/*.pdf "$dir"/jobs/*.ps "$dir/notes/job-names"
}

stop() {
  local dir=$1 pid f
  if [ -e "$dir/watcher.pid" ]; then
    pid=$(cat "$dir/watcher.pid")
    kill "$pid" 2>/dev/null || true
    rm -f "$dir/watcher.pid"
  fi
  [ -e "$dir/cupsd.pid" ] || return 0
  pid=$(cat "$dir/cupsd.pid")
  if kill "$pid" 2>/dev/null; then
    if ! wait_for not_running "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
      wait_for not_running "$pid" || die "cupsd $pid does not end"
    fi
  fi
  rm -f "$dir/cupsd.pid"
  for f in "$dir"/pids/*.pid; do
    [ -e "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    wait_for not_running "$pid" || kill -KILL "$pid" 2>/dev/null || true
    rm -f "$f"
  done
}

# Gone, or a zombie that only waits for its parent to collect it.
not_running() {
  local state
  kill -0 "$1" 2>/dev/null || return 0
  state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 0
  [ "$state" = "Z" ]
}

command=${1:-}
[ $# -ge 2 ] || die "usage: $0 start|add-queue|add-ipp-queue|add-ps-queue|remove-queue|wait-idle|purge|stop|server DIR ..."
dir=$2
case "$command" in
start) start "$dir" "${3:-}" ;;
add-queue)
  [ $# -ge 3 ] || die "add-queue needs a queue name"
  add_queue "$(cd "$dir" && pwd)" "$3" "${4:-}"
  ;;
add-ipp-queue)
  [ $# -ge 4 ] || die "add-ipp-queue needs a queue name and raster or pdf"
  add_ipp_queue "$(cd "$dir" && pwd)" "$3" "$4" "${5:-}"
  ;;
add-ps-queue)
  [ $# -ge 3 ] || die "add-ps-queue needs a queue name"
  add_ps_queue "$(cd "$dir" && pwd)" "$3"
  ;;
remove-queue)
  [ $# -ge 3 ] || die "remove-queue needs a queue name"
  remove_queue "$(cd "$dir" && pwd)" "$3"
  ;;
wait-idle) wait_idle "$(cd "$dir" && pwd)" ;;
purge) purge "$(cd "$dir" && pwd)" ;;
stop) stop "$(cd "$dir" && pwd)" ;;
server) echo "$(cd "$dir" && pwd)/cups.sock" ;;
*) die "unknown command $command" ;;
esac
