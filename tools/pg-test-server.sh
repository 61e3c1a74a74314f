#!/usr/bin/env bash
# A private PostgreSQL server in a folder of its own, for the tests and for
# trying the shared store.
#
#   tools/pg-test-server.sh start DIR [PORT]   initdb into DIR, start, print the URI
#   tools/pg-test-server.sh stop DIR           stop the server and delete DIR
#   tools/pg-test-server.sh halt DIR           stop the server, keep DIR (a server gone away)
#   tools/pg-test-server.sh resume DIR         start a halted server again, same socket and data
#
# The server listens on a Unix socket in DIR/socket only (no TCP), so nothing
# outside this machine can reach it and the port number only names the socket
# file; PORT defaults to one that no local server uses. It trusts every local
# connection: the socket folder is readable by the server's user only. Root
# cannot run postgres, so as root the server runs as the "postgres" user when
# there is one, otherwise as "nobody". The URI (postgresql://koravel@/DB?...)
# is printed on standard output and written to DIR/uri.
#
# DIR must be missing, empty, or a folder this script made: nothing else is
# ever deleted.
#
# When PostgreSQL is not installed, start says so on standard error, writes
# no DIR/uri and ends with status 0: tests needing the server then skip.
# The database is named by KORAVEL_PG_DATABASE (default koravel_test).
set -euo pipefail

usage() {
    echo "usage: $0 start DIR [PORT] | stop DIR | halt DIR | resume DIR" >&2
    exit 2
}

[ $# -ge 2 ] || usage
command=$1
dir=$2
port=${3:-}
database=${KORAVEL_PG_DATABASE:-koravel_test}
superuser=koravel

find_bin() {
    local candidate
    for candidate in "${KORAVEL_PG_BIN:-}" /usr/lib/postgresql/15/bin \
        $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
        if [ -n "$candidate" ] && [ -x "$candidate/pg_ctl" ] && [ -x "$candidate/initdb" ]; then
            echo "$candidate"
            return 0
        fi
    done
    if command -v pg_ctl >/dev/null && command -v initdb >/dev/null; then
        dirname "$(command -v pg_ctl)"
        return 0
    fi
    return 1
}

# The account the server runs as, and a way to run a command as it.
server_user() {
    if [ "$(id -u)" -ne 0 ]; then
        id -un
    elif getent passwd postgres >/dev/null; then
        echo postgres
    else
        echo nobody
    fi
}

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$(server_user)" -- "$@"
    else
        "$@"
    fi
}

# A port no local server answers on; only the socket's name depends on it.
free_port() {
    local candidate
    for candidate in $(seq 54320 54420); do
        if [ ! -e "$dir/socket/.s.PGSQL.$candidate" ] &&
            ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
            echo "$candidate"
            return 0
        fi
    done
    echo "no free port between 54320 and 54420" >&2
    return 1
}

# Only a folder this script made is ever deleted: DIR may be mistyped.
marker=.koravel-pg-server

ours() {
    [ ! -e "$dir" ] || [ -f "$dir/$marker" ] || [ -z "$(ls -A "$dir" 2>/dev/null)" ]
}

stop_server() {
    local bin
    if ! ours; then
        echo "$dir was not made by $0: left alone" >&2
        return 1
    fi
    if [ -f "$dir/data/postmaster.pid" ] && bin=$(find_bin); then
        as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

# Starts the server of DIR on its socket and port.
run_postgres() {
    local bin=$1 port=$2
    # Small and quick: no TCP, no waiting on the disk; a test server holds
    # nothing that must survive a crash of the machine.
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -p $port" \
        -o "-c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        -o "-c max_connections=100 -c shared_buffers=32MB" \
        start >/dev/null ||
        { cat "$dir/server.log" >&2; return 1; }
}

# A server that goes away and comes back: its connections are ended (fast
# shutdown), the data and the socket folder stay.
halt_server() {
    local bin
    [ -f "$dir/$marker" ] && [ -f "$dir/port" ] || { echo "$dir holds no server of $0" >&2; return 1; }
    bin=$(find_bin)
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null
}

resume_server() {
    local bin
    [ -f "$dir/$marker" ] && [ -f "$dir/port" ] || { echo "$dir holds no server of $0" >&2; return 1; }
    bin=$(find_bin)
    run_postgres "$bin" "$(cat "$dir/port")"
}

start_server() {
    local bin user
    if ! bin=$(find_bin); then
        echo "PostgreSQL is not installed (no initdb and pg_ctl in /usr/lib/postgresql/*/bin):" \
            "the tests of the database store skip. tools/install-deps.sh installs it." >&2
        return 0
    fi
    # A server left behind by an earlier run that was cut short goes first.
    stop_server
    mkdir -p "$dir/socket"
    touch "$dir/$marker"
    user=$(server_user)
    if [ "$(id -u)" -eq 0 ]; then
        chown -R "$user" "$dir"
    fi
    chmod 700 "$dir/socket"
    [ -n "$port" ] || port=$(free_port)

    as_server "$bin/initdb" -D "$dir/data" -U "$superuser" -A trust -E UTF8 \
        --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; return 1; }
    echo "$port" >"$dir/port"
    run_postgres "$bin" "$port"
    as_server "$bin/createdb" -h "$dir/socket" -p "$port" -U "$superuser" "$database" ||
        { cat "$dir/server.log" >&2; return 1; }

    local uri="postgresql://$superuser@/$database?host=$dir/socket&port=$port"
    echo "$uri" >"$dir/uri"
    echo "$uri"
}

case $command in
    start) start_server ;;
    stop) stop_server ;;
    halt) halt_server ;;
    resume) resume_server ;;
    *) usage ;;
esac
