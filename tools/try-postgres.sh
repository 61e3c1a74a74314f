#!/usr/bin/env bash
# Starts a throwaway PostgreSQL 15 server (Debian's packages) in a temporary
# folder, on a private port and socket, with an empty database, and prints
# the --store URI for it. Every desk started with that URI on this machine
# shares the one database; the tables are made by the first desk.
#
#   tools/try-postgres.sh           start, print the URI and how to stop
#   tools/try-postgres.sh stop DIR  stop it and delete its folder
#
# The server listens on its socket only and trusts the account that started
# it (as root: the postgres account runs the server, and root's desks
# connect). Nothing in it is meant to be kept.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = stop ]; then
    [ $# -eq 2 ] || { echo "usage: $0 stop DIR" >&2; exit 2; }
    exec "$here/pg-test-server.sh" stop "$2"
fi

if ! ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1; then
    echo "PostgreSQL is not installed: run tools/install-deps.sh first." >&2
    exit 1
fi

dir=$(mktemp -d /tmp/koravel-try-pg.XXXXXX)
uri=$(KORAVEL_PG_DATABASE=koravel "$here/pg-test-server.sh" start "$dir")
if [ -z "$uri" ]; then
    rm -rf "$dir"
    exit 1
fi
cat <<TEXT
A PostgreSQL server is running in $dir.
Start each desk with:

    koravel --store '$uri'

(from the build tree: tools/run.sh --store '$uri').
Stop it and delete everything in it with:

    $0 stop $dir
TEXT
