#!/usr/bin/env bash
# Starts korvexd on loopback with the demo company (created on first run, kept after),
# then the client signed on as the demo user. Stopping the client stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
port=${KORVEX_PORT:-1973}
data=${KORVEX_DATA:-$build/demo}
db="$data/korvex-demo.sqlite"
mkdir -p "$data"

init=()
[ -f "$db" ] || init=(--init-demo)

"$build/server/korvexd" --config /dev/null --listen 127.0.0.1 --port "$port" --db "$db" "${init[@]}" >"$data/korvexd.out" 2>"$data/korvexd.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  grep -q 'listening' "$data/korvexd.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$data/korvexd.log" >&2; exit 1; }
  sleep 0.1
done
echo "korvexd: $(cat "$data/korvexd.out") (log: $data/korvexd.log)"

# Company 1, branch 0, demo user DEM with password demo, this server.
client=("$build/src/app/korvex-listora" 1 0 DEM demo 127.0.0.1 "$port" KORVEX)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the client under Xvfb (invisible); stop it with Ctrl+C."
  xvfb-run -a "${client[@]}"
else
  "${client[@]}"
fi
