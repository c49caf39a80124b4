#!/usr/bin/env bash
# Reads the real program's accessibility tree as a screen reader does, over AT-SPI.
#
#   tests/accessibility/atspi-check.sh PROGRAM KORVEXD
#
# Starts korvexd with the demo data on a free loopback port, then, on a display of its own
# (Xvfb, on a display number it picks itself, so runs side by side never meet, and never reset
# when a passing client such as the accessibility bus disconnects) with a session
# bus of its own (dbus-run-session, which starts the accessibility bus when asked), the
# program signed on as the demo user, and hands over to
# atspi_check.py, which reads the windows through AT-SPI and drives them with key events.
# Exit 77 (CTest's "skipped") only when a tool it needs is not installed; everything else
# that goes wrong fails.
set -euo pipefail

program=${1:?usage: atspi-check.sh PROGRAM KORVEXD}
korvexd=${2:?usage: atspi-check.sh PROGRAM KORVEXD}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's interpreter, where python3-pyatspi is installed (not a python3 earlier on PATH).
python=/usr/bin/python3

missing=()
for tool in Xvfb dbus-run-session dbus-daemon; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi-bus-launcher)
if [ -x "$python" ]; then
  "$python" -c 'import pyatspi' 2>/dev/null || missing+=(pyatspi)
else
  missing+=("$python")
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
  exit 77
fi

work=$(mktemp -d)
server_pid=
display_pid=
cleanup() {
  for pid in $server_pid $display_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Prints what `read` finds in a starting process's output once it is there; fails, with
# the output, when the process ends first or two minutes pass (a busy machine).
await() {
  local name=$1 pid=$2 log=$3 read=$4 found=
  for _ in $(seq 1200); do
    found=$(eval "$read" 2>/dev/null || true)
    [ -n "$found" ] && { echo "$found"; return; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$log" >&2
  exit 1
}

"$korvexd" --config /dev/null --port 0 --db "$work/korvex.sqlite" --init-demo --password-cost minimum \
  >"$work/korvexd.log" 2>&1 &
server_pid=$!
port=$(await korvexd "$server_pid" "$work/korvexd.log" \
  "sed -n 's/^korvexd listening on .*:\\([0-9]*\\)\$/\\1/p' '$work/korvexd.log'")

# The program's settings and trace log stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" Temp="$work"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export PYTHONDONTWRITEBYTECODE=1 # nothing written into the source tree
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
display_pid=$!
display=$(await Xvfb "$display_pid" "$work/xvfb.log" "cat '$work/display'")
export DISPLAY=":$display"
dbus-run-session -- "$python" "$here/atspi_check.py" "$program" 1 0 DEM demo 127.0.0.1 "$port" KORVEX
