#!/usr/bin/env bash
# Builds the game, its sample content and the dev content server, starts the server on
# loopback and then the game (in a window; pass --headless for none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target pellumo pellumo-server pellumo_sample_content
port=8765
build/default/tools/server/pellumo-server --content build/default/content/www --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
# Give the server a moment; if the port was taken the game still boots from its shipped content.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  kill -0 "$server" 2>/dev/null || { echo "play: content server not started; playing offline" >&2; break; }
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
build/default/app/pellumo "$@"
