#!/usr/bin/env bash
# Runs every built libFuzzer target (fuzz_* in the fuzz build) on its seed corpus fuzz/corpus/<name>,
# a few at a time and niced, for a set time or number of executions each; prints one line per target
# with its executions and whether it found anything (the input is kept under the work folder).
#
#   fuzz/run_all.sh [--seconds S | --runs N] [--jobs J] [--build DIR] [--work DIR] [TARGET...]
#
# Defaults: 60 seconds each, 2 at a time, build/fuzz, a temporary work folder. New inputs go to the
# work folder, never into the committed seeds. Exit status 1 when any target found something.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
limit=(-max_total_time=60)
jobs=2
build="$root/build/fuzz"
work=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ -n "$work" ] || work="$(mktemp -d "${TMPDIR:-/tmp}/pellumo-fuzz.XXXXXX")"
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do [ -x "$bin" ] && targets+=("$(basename "$bin")"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz (cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 2; }

run_one() {
  local target="$1" name="${1#fuzz_}" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local seeds="$here/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  local start=$SECONDS status=0
  nice -n 10 "$build/fuzz/$target" "${limit[@]}" -print_final_stats=1 -rss_limit_mb=4096 -timeout=30 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" ${seeds:+"$seeds"} >"$dir/log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$dir/result"
}

echo "fuzzing ${#targets[@]} targets, ${jobs} at a time (${limit[*]}); work folder $work"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

found=0
printf '%-20s %14s %8s %10s  %s\n' target executions seconds exec/s finding
for t in "${targets[@]}"; do
  dir="$work/$t"
  read -r status took <"$dir/result"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  rate=$(( took > 0 ? execs / took : execs ))
  finding="none"
  artifacts=$(ls "$dir/artifacts" 2>/dev/null | head -3 | tr '\n' ' ')
  if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
    finding="exit $status ${artifacts:+($artifacts) }see $dir/log"
    found=1
  fi
  printf '%-20s %14s %8s %10s  %s\n' "$t" "$execs" "$took" "$rate" "$finding"
done
exit "$found"
