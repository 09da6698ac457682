#!/usr/bin/env bash
# The sample content build as a whole process: a first build (nothing in the picture cache),
# a rebuild with nothing changed, and whether two builds give the same bytes.
#
#   bench/content_build.sh [BUILD_DIR] [RUNS]     (defaults: build/default, 7)
#   (a build for measuring: cmake --preset release -DPELLUMO_ALLOW_DEV_SETTINGS=ON, the release
#   configuration on the development settings that these runs sign and serve with)
#
# Each first build writes a fresh output folder with an empty cache; each rebuild runs over
# the output and cache of the build before. The check builds once more on one thread without
# the cache and compares every served and shipped file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-7}
builder=$build/tools/content/pellumo-content
[ -x "$builder" ] || { echo "content_build: no $builder; build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=http://127.0.0.1:8765

micros() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "content_build: failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/first.txt"; : >"$work/again.txt"
for round in $(seq 0 "$runs"); do
  rm -rf "$work/out"
  f=$(micros "$builder" build content "$work/out" --base-url "$base" --signing-key config/catalogue.dev.key)
  a=$(micros "$builder" build content "$work/out" --base-url "$base" --signing-key config/catalogue.dev.key)
  [ "$round" -eq 0 ] && continue  # warm-up
  echo "$f" >>"$work/first.txt"; echo "$a" >>"$work/again.txt"
done
"$builder" build content "$work/plain" --base-url "$base" --signing-key config/catalogue.dev.key --no-cache --threads 1 >/dev/null
same=yes
for part in www streaming; do diff -r "$work/out/$part" "$work/plain/$part" >/dev/null || same=no; done

printf 'sample content build, whole process, %d runs (medians):\n' "$runs"
printf '  first build (empty picture cache):  %6.3f s\n' "$(median <"$work/first.txt" | awk '{print $1 / 1e6}')"
printf '  rebuild, nothing changed:           %6.3f s\n' "$(median <"$work/again.txt" | awk '{print $1 / 1e6}')"
printf '  same bytes as a one-thread build without the cache: %s\n' "$same"
[ "$same" = yes ]
