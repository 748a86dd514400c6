#!/usr/bin/env bash
# Smoke test of the Windows helper service under Wine. Cross-builds it with mingw-w64 (with the
# digest of a small test kernel and the port LUMVIK_WINE_SMOKE_PORT, default 47990), installs it
# in a fresh Wine prefix beside a test client named norvale.exe, and checks: a console run fails
# with error 1063; sc create/start; sc query shows RUNNING; /ping answers the digest; the client
# starts the test kernel through /start, finds its error output in /logs and stops it through
# /stop; a caller that is not the client is refused; sc stop ends the service; sc delete.
# Usage: scripts/wine-smoke.sh [<build folder>]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows-smoke}
port=${LUMVIK_WINE_SMOKE_PORT:-47990}
service=lumvikHelperService

bash "$root/scripts/build-windows-helper.sh" "$build" -DLUMVIK_HELPER_SMOKE_PROGRAMS=ON \
  -DLUMVIK_WINE_SMOKE_PORT="$port" > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }

prefix=$(mktemp -d /tmp/lumvik-wine-prefix-XXXXXX)
install=$(mktemp -d /tmp/lumvik-wine-install-XXXXXX)
cp "$build/bin/lumvikHelperService_smoke.exe" "$install/lumvikHelperService.exe"
cp "$build/bin/service_wine_probe.exe" "$install/norvale.exe"
cp "$build/bin/service_wine_kernel.exe" "$install/lumvikCore.exe"

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$prefix" "$install"
}
trap cleanup EXIT

fail() { echo "wine smoke: FAILED: $*"; exit 1; }
state() { wine sc query "$service" 2>/dev/null | tr -d '\r' | sed -n 's/.*STATE *: *\([0-9]\).*/\1/p'; }
# Bounded generously: a service's start under Wine is slow on a loaded machine.
wait_state() {
  for _ in $(seq 1 240); do
    [ "$(state)" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

# Set the prefix up and let its server finish, then run a persistent server: services are
# system processes, which end with the last other Wine process otherwise.
wineboot -i > /dev/null 2>&1
wineserver -w
wineserver -p
# The first program after the set-up may lose its console output: warm up.
wine sc query "$service" > /dev/null 2>&1 || true

console=$(wine "$install/lumvikHelperService.exe" 2>&1 | tr -d '\r' | grep -v wine32 || true)
echo "console run: $console"
echo "$console" | grep -q "^Error: .*(os error 1063)" || fail "a console run did not report 1063"

wine sc create "$service" binPath= "$(winepath -w "$install/lumvikHelperService.exe")" start= auto > /dev/null 2>&1 \
  || fail "sc create"
wine sc start "$service" > /dev/null 2>&1 || true  # may exit non-zero although it worked
wait_state 4 || fail "the service is not RUNNING"
echo "sc query: STATE 4 RUNNING"

digest=$(sha256sum "$install/lumvikCore.exe" | cut -d' ' -f1)
for _ in $(seq 1 240); do
  ping=$(curl -s -m 2 "http://127.0.0.1:$port/ping" || true)
  [ -n "$ping" ] && break
  sleep 0.5
done
[ "$ping" = "$digest" ] || fail "/ping answered '$ping', expected $digest"
echo "/ping: $ping"

wine "$install/norvale.exe" "$port" "$(winepath -w "$install/lumvikCore.exe")" 2>&1 | tr -d '\r' | grep -v wine32 \
  | tee "$install/probe.log"
grep -q "^SMOKE OK" "$install/probe.log" || fail "start, logs and stop through the client"

refused=$(curl -s -m 5 -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/stop")
[ "$refused" = "403" ] || fail "a caller that is not the client got $refused on /stop"
echo "/stop from another program: 403"

wine sc stop "$service" > /dev/null 2>&1 || true  # may exit non-zero although it worked
wait_state 1 || fail "the service did not stop"
echo "sc query: STATE 1 STOPPED"
curl -s -m 2 "http://127.0.0.1:$port/ping" > /dev/null && fail "the port still answers after the stop"
# sc may exit non-zero although it worked: the service is gone when query no longer finds it.
deleted=false
for _ in $(seq 1 120); do
  wine sc delete "$service" > /dev/null 2>&1 || true
  if ! wine sc query "$service" > /dev/null 2>&1; then deleted=true; break; fi
  sleep 0.5
done
$deleted || fail "sc delete"
echo "sc delete: the service is gone"
echo "wine smoke: 1 passed, 0 failed"
