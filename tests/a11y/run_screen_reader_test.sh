#!/usr/bin/env bash
# Starts the app under a private X server, a private D-Bus session bus and the accessibility bus,
# then reads it through AT-SPI (screen_reader.py). Everything started here is stopped by its PID.
# usage: run_screen_reader_test.sh APP EDITABLE_COUNT [DEMO_PAGE]
set -u
app=$1 editable=$2 demo=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
for need in Xvfb dbus-daemon xdotool /usr/bin/python3 $launcher; do
  command -v "$need" >/dev/null 2>&1 || { echo "missing $need (scripts/setup installs it)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mirevox-a11y.XXXXXX")
mkdir -p "$work/home" "$work/config" "$work/run"; chmod 700 "$work/run"
pids=()
cleanup() {
  local i
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    pkill -P "${pids[$i]}" 2>/dev/null; kill "${pids[$i]}" 2>/dev/null
  done
  sleep 0.2
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -9 "${pids[$i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb picks it and tells it on a descriptor.
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!); disown $!
read -r -t 10 display <&5 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$display
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d' ')
export DBUS_SESSION_BUS_ADDRESS
pids+=("$bus_pid")
$launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!); disown $!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

(
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  # The start-up's provider request stays on this machine: a proxy that refuses at once.
  export https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 all_proxy=http://127.0.0.1:9
  unset no_proxy NO_PROXY
  if [ -n "$demo" ]; then export MIREVOX_DEMO=$demo; else unset MIREVOX_DEMO; fi
  exec "$app" >"$work/app.log" 2>&1
) &
app_pid=$!
pids+=("$app_pid")

/usr/bin/python3 "$here/screen_reader.py" "$app_pid" "$editable"
status=$?
if ! kill -0 "$app_pid" 2>/dev/null; then echo "the app ended early:"; cat "$work/app.log"; status=1; fi
exit $status
