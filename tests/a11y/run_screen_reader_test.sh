#!/usr/bin/env bash
# Starts a private X server, a private D-Bus session bus and the accessibility bus, then reads the
# app through AT-SPI (screen_reader.py), which registers for the events every screen reader listens
# to before it starts the app. Everything started here is stopped by its PID.
# usage: run_screen_reader_test.sh APP EDITABLE_COUNT [DEMO_PAGE]
#          the login screen (or a demo page) as it shows
#        run_screen_reader_test.sh --signed-in DEV_APP DEVSERVER
#          a session: the development variant of the app against the stand-in service (DEVSERVER,
#          on loopback), with a PulseAudio daemon and a notes folder of its own; signs in, lets the
#          lists load, searches the notes, switches pages and starts a meeting
set -u
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
mode=login
if [ "${1:-}" = --signed-in ]; then
  mode=signed-in app=$2 devserver=$3 demo=""
  needs=(pulseaudio pactl)
else
  app=$1 editable=$2 demo=${3:-}
  needs=()
fi
for need in Xvfb dbus-daemon xdotool /usr/bin/python3 $launcher "${needs[@]}"; do
  command -v "$need" >/dev/null 2>&1 || { echo "missing $need (scripts/setup installs it)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mirevox-a11y.XXXXXX")
mkdir -p "$work/home" "$work/config" "$work/run"; chmod 700 "$work/run"
pids=()
stop_all() {
  local i
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    pkill -P "${pids[$i]}" 2>/dev/null; kill "${pids[$i]}" 2>/dev/null
  done
  sleep 0.2
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -9 "${pids[$i]}" 2>/dev/null; done
}
cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# However this script ends (a time-out's kill too), what it started goes with it: a watchdog in a
# session of its own holds the read end of a pipe whose write end only this script holds, and at
# its end stops the PIDs listed in $work/pids.
# Every program started below gets `6>&-`, so that only this script holds that end.
exec 6> >(exec setsid sh -c 'cat >/dev/null; [ -f "$1/pids" ] && for p in $(cat "$1/pids"); do kill "$p"; done; sleep 1; rm -rf "$1"' \
  watchdog "$work" >/dev/null 2>&1)
started() {
  pids+=("$1")
  echo "$1" >>"$work/pids"
}

# A free display: Xvfb picks it and tells it on a descriptor.
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 6>&- &
started $!; disown $!
read -r -t 10 display <&5 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$display
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 6>&- | paste -s -d' ')
export DBUS_SESSION_BUS_ADDRESS
started "$bus_pid"
$launcher --launch-immediately >"$work/at-spi.log" 2>&1 6>&- &
started $!; disown $!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
if [ "$mode" = login ]; then
  # The start-up's provider request stays on this machine: a proxy that refuses at once.
  export https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 all_proxy=http://127.0.0.1:9
  unset no_proxy NO_PROXY
  if [ -n "$demo" ]; then export MIREVOX_DEMO=$demo; else unset MIREVOX_DEMO; fi
  /usr/bin/python3 "$here/screen_reader.py" login "$editable" "$work/app.log" "$app" 6>&- &
  started $!
  wait $!
  status=$?
else
  unset MIREVOX_DEMO https_proxy HTTPS_PROXY http_proxy HTTP_PROXY all_proxy ALL_PROXY
  export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
  # The stand-in service: its address and its speech service's on the first two lines.
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  email=tester@mirevox.test
  MIREVOX_DEVSERVER_PASSWORD=$password MIREVOX_DEVSERVER_EMAIL=$email MIREVOX_DEVSERVER_PORT=0 \
    "$devserver" >"$work/server.out" 2>"$work/server.err" 6>&- &
  started $!
  for _ in $(seq 100); do [ "$(wc -l <"$work/server.out")" -ge 2 ] && break; sleep 0.1; done
  origin=$(sed -n 1p "$work/server.out") stt=$(sed -n 2p "$work/server.out")
  case "$origin" in http://127.0.0.1:*) ;; *) echo "the devserver did not start"; cat "$work/server.err"; exit 1 ;; esac
  export MIREVOX_DEV_ORIGIN=$origin MIREVOX_DEV_STT_URL=$stt
  # Sound: a "speaker" output whose monitor a meeting hears, and a "mic" input.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr --log-level=error \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=speaker rate=48000 channels=2" \
    -L "module-null-sink sink_name=mic_in rate=48000 channels=1" \
    -L "module-remap-source master=mic_in.monitor source_name=mic" >"$work/pulse.log" 2>&1 6>&- &
  started $!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink speaker && pactl set-default-source mic || { echo "PulseAudio did not start"; cat "$work/pulse.log"; exit 1; }
  # A notes folder to search.
  mkdir -p "$work/notes" "$XDG_CONFIG_HOME/mirevox"
  printf '# HB-200 가격표\n\n1,000롤 이상 롤당 3.90달러.\n' >"$work/notes/가격표.md"
  printf '# 표준 납기\n\n2,000롤까지 6주.\n' >"$work/notes/납기.md"
  printf '{"vault":"%s"}\n' "$work/notes" >"$XDG_CONFIG_HOME/mirevox/prefs.json"
  /usr/bin/python3 "$here/screen_reader.py" signed-in "$email" "$password" "$work/app.log" "$app" 6>&- &
  started $!
  wait $!
  status=$?
fi
[ $status -ne 0 ] && { echo "the app's output:"; cat "$work/app.log"; }
exit $status
