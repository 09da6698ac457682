#!/usr/bin/env bash
# The game's start in a window on a virtual display, beside its floors: launch to the first frame
# shown and launch to Home ready, against a bare SDL window's first frame (bench/bare/window.cpp)
# and the headless boot's ready (pellumo --headless --until-ready).
#
#   bench/launch_window.sh [BUILD_DIR] [RUNS]     (defaults: build/default, 10)
#   (a build for measuring: cmake --preset release -DPELLUMO_ALLOW_DEV_SETTINGS=ON, the release
#   configuration on the development settings)
#
# Needs Xvfb (Debian package xvfb). Offline, on the build's shipped content, as idle_window.sh
# runs: the catalogue and time addresses are files that are not there. Each round runs, one
# after the other (so a drift of the machine's speed touches all alike):
#   bare      pellumo-bare-window
#   warm      pellumo in a window on a data folder that booted before
#   first     the same on a fresh data folder
#   headless  pellumo --headless --until-ready, warm and fresh
# The game says when (--launch-times, microseconds of the Unix epoch); the time before the
# launch is this script's. One round is a warm-up. Prints medians and the per-round ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-10}
game=$build/app/pellumo
bare=$build/bench/pellumo-bare-window
command -v Xvfb >/dev/null || { echo "launch_window: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }
for f in "$game" "$bare"; do [ -x "$f" ] || { echo "launch_window: no $f; build first" >&2; exit 2; }; done

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "launch_window: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
offline=(--content-url "file://$work/offline/apiAmazon2.txt" --time-url "file://$work/offline/time"
         --api-url "file://$work/offline/api")

# Runs a command with its output in $work/out.txt; prints the launch time (epoch microseconds).
launch() {
  local t0=$EPOCHREALTIME
  "$@" >"$work/out.txt" 2>"$work/err.txt" || { echo "launch_window: failed: $*" >&2; cat "$work/err.txt" >&2; exit 1; }
  echo "${t0/./}"
}
# Microseconds from the launch $1 to the line "$2: T" of the last run.
since() {
  local t
  t=$(sed -n "s/^$2: \([0-9]*\)$/\1/p" "$work/out.txt" | head -1)
  [ -n "$t" ] || { echo "launch_window: the run printed no '$2'" >&2; cat "$work/out.txt" "$work/err.txt" >&2; exit 1; }
  echo $((t - $1))
}
window() { launch "$game" "${offline[@]}" --launch-times --quit-after 2 --data-dir "$@"; }
headless() { launch "$game" "${offline[@]}" --launch-times --headless --until-ready --seconds 30 --data-dir "$@"; }

window "$work/warm" >/dev/null  # the warm folders' first runs
headless "$work/hwarm" >/dev/null
for name in bare wf wr ff fr hw hf; do : >"$work/$name.txt"; done
for round in $(seq 0 "$runs"); do
  t=$(launch "$bare"); b=$(since "$t" "first frame")
  t=$(window "$work/warm"); wf=$(since "$t" "first frame"); wr=$(since "$t" ready)
  rm -rf "$work/fresh"
  t=$(window "$work/fresh"); ff=$(since "$t" "first frame"); fr=$(since "$t" ready)
  t=$(headless "$work/hwarm"); hw=$(since "$t" ready)
  rm -rf "$work/hfresh"
  t=$(headless "$work/hfresh"); hf=$(since "$t" ready)
  [ "$round" -eq 0 ] && continue
  echo "$b" >>"$work/bare.txt"; echo "$wf" >>"$work/wf.txt"; echo "$wr" >>"$work/wr.txt"
  echo "$ff" >>"$work/ff.txt"; echo "$fr" >>"$work/fr.txt"; echo "$hw" >>"$work/hw.txt"; echo "$hf" >>"$work/hf.txt"
  awk -v a="$wf" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$work/rwf.txt"
  awk -v a="$ff" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$work/rff.txt"
  awk -v a="$wr" -v b="$hw" 'BEGIN { printf "%.3f\n", (a - b) / 16667 }' >>"$work/dw.txt"
  awk -v a="$fr" -v b="$hf" 'BEGIN { printf "%.3f\n", (a - b) / 16667 }' >>"$work/df.txt"
  awk -v a="$wr" -v b="$wf" 'BEGIN { printf "%.3f\n", (a - b) / 16667 }' >>"$work/aw.txt"
  awk -v a="$fr" -v b="$ff" 'BEGIN { printf "%.3f\n", (a - b) / 16667 }' >>"$work/af.txt"
done

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { median "$1" | awk '{ printf "%7.1f", $1 / 1000 }'; }
printf 'launch in a window under Xvfb, offline, %d rounds (medians, ms from launch):\n' "$runs"
printf '  bare SDL window, first frame:   %s\n' "$(ms "$work/bare.txt")"
# Frames are 60 Hz ones; "after first frame" is Home ready less the window's first frame.
for kind in warm first; do
  k=w; [ "$kind" = first ] && k=f
  printf '  %-5s first frame %s (%.2fx bare)   Home ready %s (%.1f frames after first frame)   headless ready %s   window - headless %+.1f frames\n' \
    "$kind:" "$(ms "$work/${k}f.txt")" "$(median "$work/r${k}f.txt")" "$(ms "$work/${k}r.txt")" "$(median "$work/a$k.txt")" \
    "$(ms "$work/h$k.txt")" "$(median "$work/d$k.txt")"
done
