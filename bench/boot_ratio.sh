#!/usr/bin/env bash
# The game's whole process from start to Home, headless, against its floor: a bare process that
# loads the same shared libraries and opens the save store (bench/bare).
#
#   bench/boot_ratio.sh [BUILD_DIR] [RUNS]      (defaults: build/default, 15)
#   (a build for measuring: cmake --preset release -DPELLUMO_ALLOW_DEV_SETTINGS=ON, the release
#   configuration on the development settings that these runs sign and serve with)
#
# The sample content is built for, and served by, a dev content server on a free loopback
# port. Each round runs, one after the other (interleaved, so a drift of the machine's speed
# touches all three alike):
#   bare   pellumo-bare DATA_DIR
#   warm   pellumo --headless --until-ready on a data folder that booted before
#   first  the same on a fresh data folder (shipped files seeded, catalogue and bundles fetched)
# One round is a warm-up. Prints each one's median wall time and the medians of the per-round
# ratios warm/bare and first/bare.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-15}
game=$build/app/pellumo
bare=$build/bench/pellumo-bare
builder=$build/tools/content/pellumo-content
server=$build/tools/server/pellumo-server
for f in "$game" "$bare" "$builder" "$server"; do [ -x "$f" ] || { echo "boot_ratio: no $f; build first" >&2; exit 2; }; done

work=$(mktemp -d)
srv=""
cleanup() {
  [ -n "$srv" ] && kill "$srv" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content/www"
"$server" --content "$work/content/www" --port 0 >"$work/server.txt" 2>&1 &
srv=$!
for _ in $(seq 50); do grep -q "serving" "$work/server.txt" && break; sleep 0.1; done
base=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.txt" | head -1)
[ -n "$base" ] || { echo "boot_ratio: the content server did not start" >&2; cat "$work/server.txt" >&2; exit 1; }
"$builder" build content "$work/content" --base-url "$base" --signing-key config/catalogue.dev.key >/dev/null
args=(--headless --until-ready --streaming-dir "$work/content/streaming"
      --content-url "$base/vexo/android/live/apiAmazon2.txt" --time-url "$base/time")

# Wall time of one command in microseconds; the command must succeed.
micros() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "boot_ratio: failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}

"$game" "${args[@]}" --data-dir "$work/warm" >/dev/null 2>&1  # the warm folder's first run
: >"$work/bare.txt"; : >"$work/warm.txt"; : >"$work/first.txt"; : >"$work/rw.txt"; : >"$work/rf.txt"
for round in $(seq 0 "$runs"); do
  b=$(micros "$bare" "$work/bare-data")
  w=$(micros "$game" "${args[@]}" --data-dir "$work/warm")
  rm -rf "$work/fresh"
  f=$(micros "$game" "${args[@]}" --data-dir "$work/fresh")
  [ "$round" -eq 0 ] && continue
  echo "$b" >>"$work/bare.txt"; echo "$w" >>"$work/warm.txt"; echo "$f" >>"$work/first.txt"
  awk -v a="$w" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$work/rw.txt"
  awk -v a="$f" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$work/rf.txt"
done

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'boot to Home, headless, whole process, %d rounds (medians):\n' "$runs"
printf '  bare process (same libraries, store opened): %6.1f ms\n' "$(median "$work/bare.txt" | awk '{print $1 / 1000}')"
printf '  warm boot:                                   %6.1f ms   warm/bare  %.2fx\n' \
  "$(median "$work/warm.txt" | awk '{print $1 / 1000}')" "$(median "$work/rw.txt")"
printf '  first run:                                   %6.1f ms   first/bare %.2fx\n' \
  "$(median "$work/first.txt" | awk '{print $1 / 1000}')" "$(median "$work/rf.txt")"
