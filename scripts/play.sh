#!/usr/bin/env bash
# Builds the game, its sample content, the dev content server and the API server, starts both
# servers on loopback and then the game (in a window; pass --headless for none). The API server
# keeps its players in a SQLite file in the game's data folder, signed with keys made there on
# the first run; it accepts the devkit social network's tokens (a local game only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target pellumo pellumo-server pellumo-api \
  pellumo_sample_content

# The game's data folder, as the game picks it (its --data-dir when given).
data="${XDG_DATA_HOME:-$HOME/.local/share}/pellumo"
args=("$@")
for i in "${!args[@]}"; do
  case "${args[$i]}" in
    --data-dir=*) data="${args[$i]#--data-dir=}" ;;
    --data-dir) data="${args[$((i + 1))]:-$data}" ;;
  esac
done
mkdir -p "$data/api"
keys="$data/api/signing-keys.txt"
if [ ! -s "$keys" ]; then
  (umask 077 && build/default/tools/api/server/pellumo-api --new-key k1 >"$keys.new" && mv "$keys.new" "$keys")
fi
chmod 600 "$keys"
# The build's name on the API (not a secret): the one in the settings it was built with.
build_key=$(sed -n 's/^ *"apiBuildKey": *"\([^"]*\)".*/\1/p' config/settings.dev.json)

port=8765
api_port=8766
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT
build/default/tools/server/pellumo-server --content build/default/content/www --port "$port" &
pids+=($!)
build/default/tools/api/server/pellumo-api --store "sqlite:$data/api/players.sqlite" --keys "$keys" \
  --port "$api_port" --api-key "$build_key" --devkit-social 2>>"$data/api/pellumo-api.log" &
pids+=($!)
# Give the servers a moment; if a port was taken the game still boots (and plays offline).
for server_port in "$port" "$api_port"; do
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null && break
    sleep 0.1
  done
done
build/default/app/pellumo --api-url "http://127.0.0.1:$api_port" "$@"
