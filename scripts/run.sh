#!/usr/bin/env bash
# Sets up, builds, and starts the client against the stand-in kernel and the stand-in panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

# The stand-in panel serves the enciphered remote configuration and the demo
# account on 127.0.0.1; its configuration key is made on the first run. Orders
# wait for the demo payment page that their payment link opens.
panel_dir="$PWD/$build/standin-panel"
mkdir -p "$panel_dir"
rm -f "$panel_dir/output.log"
"$build/bin/lumvikPanel" --config-form encrypted --key-file "$panel_dir/config.key" --payment page \
  >"$panel_dir/output.log" 2>&1 &
panel_pid=$!
trap 'kill "$panel_pid" 2>/dev/null || true' EXIT
panel_port=""
for _ in $(seq 100); do
  panel_port=$(awk '/^listening /{print $2; exit}' "$panel_dir/output.log" 2>/dev/null || true)
  [ -n "$panel_port" ] && break
  sleep 0.1
done
if [ -z "$panel_port" ]; then
  echo "the stand-in panel did not start; see $panel_dir/output.log" >&2
  exit 1
fi
echo "stand-in panel on http://127.0.0.1:$panel_port (demo account demo@lumvik.test / demo12345)"

# The client's account settings point at it.
export NORVALE_ACCEL_CONFIG_URLS="http://127.0.0.1:$panel_port/web-config_tg.json"
export NORVALE_ACCEL_CONFIG_KEY_FILE="$panel_dir/config.key"
export NORVALE_ACCEL_LOOPBACK_HTTP=1
"$build/bin/norvale" "$@"
