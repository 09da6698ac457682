#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests: started from Debian's postgresql-15 binaries as
# an unprivileged user (nobody, when run as root), listening only on a Unix socket in a fresh
# temporary folder, and removed whole when stopped.
#
#   scripts/pg-cluster.sh start STATE_DIR   starts one; STATE_DIR/conninfo is its connection string
#   scripts/pg-cluster.sh stop STATE_DIR    stops it and removes its folder
#
# ctest starts and stops one for the whole run; the same two commands start one by hand for running
# the test binary directly (STATE_DIR: build/<preset>/pg-cluster).
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

stop() {
  [ -f "$state/dir" ] || return 0
  local dir
  dir=$(cat "$state/dir")
  rm -f "$state/conninfo"
  if [ -d "$dir/data" ]; then
    (cd "$dir" && "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1) || true
  fi
  case "$dir" in /tmp/pellumo-pg.*) rm -rf "$dir" ;; esac
  rm -f "$state/dir"
}

case "$cmd" in
  start)
    if [ ! -x "$bin/pg_ctl" ] || [ ! -x "$bin/initdb" ]; then
      echo "PostgreSQL 15 is not installed ($bin/pg_ctl): install postgresql-15 (scripts/deps.sh)" >&2
      exit 1
    fi
    mkdir -p "$state"
    stop  # what an interrupted run left
    dir=$(mktemp -d /tmp/pellumo-pg.XXXXXX)
    echo "$dir" >"$state/dir"
    [ ${#as[@]} -eq 0 ] || chown nobody:nogroup "$dir"
    cd "$dir"
    if ! "${as[@]}" "$bin/initdb" -D "$dir/data" -U pellumo --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync \
        >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      stop
      exit 1
    fi
    # No TCP port; fsync off: nothing here outlives the run.
    if ! "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses= -c unix_socket_directories=$dir -c fsync=off -c max_connections=200" \
        start >/dev/null; then
      cat "$dir/server.log" >&2
      stop
      exit 1
    fi
    echo "host=$dir port=5432 user=pellumo dbname=postgres" >"$state/conninfo"
    echo "PostgreSQL 15 on the socket in $dir"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
