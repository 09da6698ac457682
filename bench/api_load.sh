#!/usr/bin/env bash
# The API server under load on loopback, with wrk, against its floor: the dev content server's GET
# of a static file (the built sample catalogue).
#
#   bench/api_load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]     (defaults: build/release, 10, 8)
#   (a build for measuring: cmake --preset release -DPELLUMO_ALLOW_DEV_SETTINGS=ON, the release
#   configuration on the development settings the sample content is signed with)
#
# The API server runs as pellumo-api-bench (bench/api_server: pellumo-api's server and stores with
# its sign-in and per-player request limits lifted, since wrk is one client address and a handful
# of players) on a SQLite file in a temp folder, then on a throwaway PostgreSQL 15 cluster
# (scripts/pg-cluster.sh, started again with fsync on, so that a commit is on disk as SQLite's
# is). Each route runs SECONDS with CONNECTIONS wrk threads of one connection each:
#   time     GET /time
#   signin   POST /auth/device, a returning device (its account found)
#   signup   POST /auth/device, a new device each request (an account made)
#   save     PUT /cloud/save, one player a connection, each write based on the version the last
#            answer named (about 1.5 KB a save; each write also drops the oldest kept version)
# The server opens its store as pellumo-api does: on SQLite, group commit (concurrent writes share
# one transaction and one flush, on one writer connection, with 4 read connections); on
# PostgreSQL, 4 connections each committing its own writes. Beside each default, the other way:
# sqlite-plain (one connection, each write its own commit, as before group commit), postgres-N
# (CONNECTIONS connections) and postgres-group (group commit on PostgreSQL).
# The floor runs before and after the API servers; the ratio is to the mean of the two. Prints one
# table: requests/s, p99 latency, the ratio, answers other than 2xx, and whether the goal (≥ 0.5×
# the floor, p99 ≤ 10 ms) is met.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
secs=${2:-10}
conns=${3:-8}
api=$build/bench/pellumo-api-bench
keygen=$build/tools/api/server/pellumo-api
server=$build/tools/server/pellumo-server
builder=$build/tools/content/pellumo-content
for f in "$api" "$keygen" "$server" "$builder"; do [ -x "$f" ] || { echo "api_load: no $f; build first" >&2; exit 2; }; done
command -v wrk >/dev/null || { echo "api_load: no wrk; install Debian's wrk (scripts/deps.sh)" >&2; exit 2; }
command -v curl >/dev/null || { echo "api_load: no curl" >&2; exit 2; }
key=build-bench-1
script=bench/api_load.lua

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  scripts/pg-cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a program in the background and waits for its "serving http://..." line; sets $base.
serve() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q "serving" "$log" && break; sleep 0.1; done
  base=$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1 || true)
  [ -n "$base" ] || { echo "api_load: $1 did not start" >&2; cat "$log" >&2; exit 1; }
}
stop_last() {
  local p=${pids[-1]}
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
  unset 'pids[-1]'
}

# One wrk run; prints "REQ_PER_S P99_MS NON2XX SOCKET_ERRORS".
load() {
  local url=$1 seconds=$2
  shift 2
  wrk -t "$conns" -c "$conns" -d "${seconds}s" --timeout 5s -s "$script" "$url" -- "$@" | awk '/^RESULT/ { print $2, $3, $4, $5 }'
}

rows=()
row() { rows+=("$1|$2|$3"); }

mkdir -p "$work/content"
"$builder" build content "$work/content" --base-url http://127.0.0.1:1 --signing-key config/catalogue.dev.key >/dev/null
static=/vexo/android/live/apiAmazon2.txt
serve "$work/content.log" "$server" --content "$work/content/www" --port 0
content=$base
load "$content" 2 static "$key" "$static" >/dev/null
floor1=$(load "$content" "$secs" static "$key" "$static")

"$keygen" --new-key k1 >"$work/keys.txt"
chmod 600 "$work/keys.txt"

# The API routes on one store; $1 names the engine, $2 is the --store, the rest more options.
bench_engine() {
  local engine=$1 store=$2
  shift 2
  serve "$work/api-$engine.log" "$api" --store "$store" --keys "$work/keys.txt" --port 0 --api-key "$key" "$@"
  local url=$base
  load "$url" 2 time "$key" >/dev/null
  row time "$engine" "$(load "$url" "$secs" time "$key")"
  # One player a connection for the saves, fresh ones for the measured run (each wrk thread
  # starts from "no save yet").
  local set
  for set in warm run; do
    : >"$work/tokens-$set.txt"
    for i in $(seq "$conns"); do
      curl -fsS -H "x-api-key: $key" -H 'Content-Type: application/json' \
        -d "{\"deviceId\":\"bench-saver-$engine-$set-$i\"}" "$url/auth/device" |
        grep -o '"accessToken":"[^"]*"' | cut -d'"' -f4 >>"$work/tokens-$set.txt"
    done
  done
  PELLUMO_BENCH_TOKENS=$work/tokens-warm.txt load "$url" 1 save "$key" >/dev/null
  row save "$engine" "$(PELLUMO_BENCH_TOKENS=$work/tokens-run.txt load "$url" "$secs" save "$key")"
  row signin "$engine" "$(load "$url" "$secs" signin "$key")"
  row signup "$engine" "$(load "$url" "$secs" signup "$key")"
  stop_last
}

bench_engine sqlite "sqlite:$work/api.sqlite"
bench_engine sqlite-plain "sqlite:$work/api-plain.sqlite" --no-group-commit

scripts/pg-cluster.sh start "$work/pg" >/dev/null
pgdir=$(cat "$work/pg/dir")
as=()
[ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
(cd "$pgdir" && "${as[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$pgdir/data" -l "$pgdir/server.log" -w -t 60 \
  -o "-c listen_addresses= -c unix_socket_directories=$pgdir -c max_connections=200 -c fsync=on" restart >/dev/null)
bench_engine postgres "postgresql:$(cat "$work/pg/conninfo")"
# Beside the default four connections: one a wrk connection, and group commit.
bench_engine "postgres-$conns" "postgresql:$(cat "$work/pg/conninfo")" --connections "$conns"
bench_engine postgres-group "postgresql:$(cat "$work/pg/conninfo")" --group-commit

floor2=$(load "$content" "$secs" static "$key" "$static")
stop_last

floor=$(echo "$floor1 $floor2" | awk '{ printf "%.1f", ($1 + $5) / 2 }')
printf 'pellumo-api-bench on loopback, wrk: %d threads of one connection, %d s a route (%s)\n' "$conns" "$secs" "$(date -u +%FT%TZ)"
printf 'floor: GET %s from pellumo-server, %s req/s before and %s after (mean %s)\n\n' "$static" \
  "$(echo "$floor1" | cut -d' ' -f1)" "$(echo "$floor2" | cut -d' ' -f1)" "$floor"
printf '| route | engine | req/s | p99 ms | × floor | not 2xx | goal |\n|---|---|---|---|---|---|---|\n'
printf '| static file (floor) | — | %s | %s | 1.00 | %s | — |\n' "$floor" \
  "$(echo "$floor1 $floor2" | awk '{ printf "%.2f", ($2 > $6 ? $2 : $6) }')" \
  "$(echo "$floor1 $floor2" | awk '{ print $3 + $7 }')"
for r in "${rows[@]}"; do
  IFS='|' read -r route engine figures <<<"$r"
  echo "$route $engine $figures $floor" | awk '{
    ratio = $3 / $7
    met = (ratio >= 0.5 && $4 <= 10 && $5 == 0 && $6 == 0) ? "met" : "not met"
    printf "| %s | %s | %.0f | %.2f | %.2f | %d | %s |\n", $1, $2, $3, $4, ratio, $5 + $6, met
  }'
done
