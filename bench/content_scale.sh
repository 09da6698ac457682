#!/usr/bin/env bash
# The content builder at scale: peak memory (RSS) and wall time of whole builds of 12, 1,200 and
# 5,000 packs on 1 and 4 threads, and a rebuild with nothing changed beside a plain copy of its
# output (`cp -r` of OUT/www and OUT/streaming), for one builder or two side by side.
#
#   bench/content_scale.sh [BUILD_DIR] [OTHER_BUILD_DIR]    (default: build/release)
#
# The sources are made here: the sample content's packs repeated under new pack and sticker ids
# (12 packs is the sample itself). Pictures are built small (96 pixels, 64 for the rest) so that
# 5,000 packs fit a few GB of disk twice over; each repeated picture is drawn once a build, so
# these builds measure packing, checking and writing, which is what grows with the packs. The
# game takes at most 2,000 packs (CATALOGUE_PACKS), so the 5,000-pack builds pass
# --past-game-limits (a builder without that flag is shown refusing them).
set -euo pipefail
cd "$(dirname "$0")/.."
builders=("${1:-build/release}/tools/content/pellumo-content")
[ -n "${2:-}" ] && builders+=("$2/tools/content/pellumo-content")
for b in "${builders[@]}"; do [ -x "$b" ] || { echo "content_scale: no $b; build first" >&2; exit 2; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(--picture-size 96 --icon-size 64 --preview-size 64 --sticker-size 64 --promo-size 64)
common=(--base-url http://127.0.0.1:8765 --signing-key config/catalogue.dev.key "${sizes[@]}")

make_source() {  # N DIR
  python3 - "$1" "$2" <<'PY'
import json, os, shutil, sys
n, out = int(sys.argv[1]), sys.argv[2]
shutil.copytree("content", out)
cat = json.load(open(os.path.join(out, "catalogue.json")))
base = cat["packs"]
packs = []
for k in range(n):
    r, p = divmod(k, len(base))
    p = json.loads(json.dumps(base[p]))
    if r:
        old = p["id"]
        p["id"] = old + 1000 * r
        p["name"] = p["name"] + " " + str(r + 1)
        p["flags"] = [f for f in p.get("flags", []) if f != "initial"]
        p["children"] = [c + 1000 * r for c in p.get("children", [])]
        for s in p.get("stickers", []):
            s["id"] += 100000 * r
        shutil.copy(os.path.join(out, "packs", "%d.json" % old), os.path.join(out, "packs", "%d.json" % p["id"]))
    packs.append(p)
ids = {p["id"] for p in packs}
for p in packs:  # a collection whose packs were cut off contains none
    p["children"] = [c for c in p.get("children", []) if c in ids]
cat["packs"] = packs
json.dump(cat, open(os.path.join(out, "catalogue.json"), "w"), ensure_ascii=False)
PY
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command; prints "seconds peak-kB", or "refused" when it fails.
measure() {
  if /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/log" 2>&1; then cat "$work/time"
  else echo "refused: $(grep -m1 -o 'above the limit of [0-9]* ([A-Z_]*)' "$work/log" || tail -1 "$work/log")"; fi
}
seconds() { local t0=$EPOCHREALTIME; "$@" >/dev/null 2>&1; local t1=$EPOCHREALTIME; echo $(( ${t1/./} - ${t0/./} )); }

printf '%-44s %6s %7s %10s %10s %12s\n' builder packs threads "wall s" "peak MB" "MB per pack"
for n in 12 1200 5000; do
  src=$work/src-$n
  make_source "$n" "$src"
  for b in "${builders[@]}"; do
    extra=()
    [ "$n" -gt 2000 ] && "$b" build --help 2>&1 | grep -q -- --past-game-limits && extra=(--past-game-limits)
    for threads in 1 4; do
      rm -rf "$work/out"
      r=$(measure "$b" build "$src" "$work/out" "${common[@]}" --threads "$threads" "${extra[@]}")
      if [[ $r == refused* ]]; then printf '%-44s %6d %7d %s\n' "$b" "$n" "$threads" "$r"; continue; fi
      read -r wall kb <<<"$r"
      printf '%-44s %6d %7d %10.2f %10.1f %12.3f\n' "$b" "$n" "$threads" "$wall" "$(awk "BEGIN { print $kb / 1024 }")" \
        "$(awk "BEGIN { print $kb / 1024 / $n }")"
    done
    [ -d "$work/out/www" ] || continue
    : >"$work/again"; : >"$work/copy"
    for run in 1 2 3 4 5; do
      seconds "$b" build "$src" "$work/out" "${common[@]}" --threads 4 "${extra[@]}" >>"$work/again"
      rm -rf "$work/copy-out"; mkdir "$work/copy-out"
      seconds cp -r "$work/out/www" "$work/out/streaming" "$work/copy-out" >>"$work/copy"
    done
    again=$(median <"$work/again"); copy=$(median <"$work/copy")
    printf '%-44s %6d  no-change rebuild %.3f s, cp -r of the output %.3f s: %.2fx (%s)\n' "$b" "$n" \
      "$(awk "BEGIN { print $again / 1e6 }")" "$(awk "BEGIN { print $copy / 1e6 }")" \
      "$(awk "BEGIN { print $again / $copy }")" "$(du -sh "$work/out/www" | cut -f1) served"
    rm -rf "$work/out" "$work/copy-out"
  done
  rm -rf "$src"
done
