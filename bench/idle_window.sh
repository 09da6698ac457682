#!/usr/bin/env bash
# The game's window idle on the home screen, on a virtual display: the share of one core the
# process uses over a stretch of seconds in which nothing on screen changes.
#
#   bench/idle_window.sh [BUILD_DIR] [SECONDS]     (defaults: build/default, 10)
#   (a build for measuring: cmake --preset release -DPELLUMO_ALLOW_DEV_SETTINGS=ON, the release
#   configuration on the development settings that these runs sign and serve with)
#
# Needs Xvfb (Debian package xvfb). The game boots offline on the build's sample content, waits
# a second on Home once it is there, then the process's CPU time (user + system, from
# /proc/PID/stat) is read at the start and the end of the measured stretch.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
seconds=${2:-10}
game=$build/app/pellumo
command -v Xvfb >/dev/null || { echo "idle_window: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }
[ -x "$game" ] || { echo "idle_window: no $game; build first" >&2; exit 2; }

work=$(mktemp -d)
display=""
xvfb=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "idle_window: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY=$display "$game" --data-dir "$work/data" --content-url "file://$work/offline/apiAmazon2.txt" \
  --time-url "file://$work/offline/time" --quit-after $((seconds + 30)) >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
for _ in $(seq 300); do grep -q "screen Home" "$work/out.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "screen Home" "$work/out.txt" || { echo "idle_window: the game did not reach Home" >&2; cat "$work/err.txt" >&2; exit 1; }
sleep 1

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu); t1=$(date +%s.%N)
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" 'BEGIN {
  cpu = (c1 - c0) / hz; wall = t1 - t0;
  printf "idle on Home for %.1f s: %.3f s of CPU, %.2f %% of one core\n", wall, cpu, 100 * cpu / wall }'
