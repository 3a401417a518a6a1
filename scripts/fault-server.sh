#!/usr/bin/env bash
# Throw-away PostgreSQL and MariaDB servers that fault tests may kill, apart from the shared ones of
# services.sh (other test programs keep using those while these die). Data under
# $QUILLON_FAULT_SERVERS_DIR (default /var/tmp/quillon-fault-servers).
# Usage: scripts/fault-server.sh {start|stop|kill|freeze|thaw} {pg|my|fb}
#   start  idempotent; waits until the server answers; user/database quillon, password quillon_pw
#   stop   orderly stop
#   kill   SIGKILL to every process of that server at once, as a crash or an OOM kill would do
#   freeze SIGSTOP to every process of it: connections stay open and nothing answers; thaw resumes
# Ports: QUILLON_FAULT_PG_PORT (55433), QUILLON_FAULT_MY_PORT (53307), QUILLON_FAULT_FB_PORT (53051);
# Firebird's database is $QUILLON_FAULT_SERVERS_DIR/fb/data/quillon.fdb, user QUILLON. Run as root.
set -euo pipefail
BASE=${QUILLON_FAULT_SERVERS_DIR:-/var/tmp/quillon-fault-servers}
PGPORT=${QUILLON_FAULT_PG_PORT:-55433}
MYPORT=${QUILLON_FAULT_MY_PORT:-53307}
FBPORT=${QUILLON_FAULT_FB_PORT:-53051}
APPUSER=quillon
APPPASS=quillon_pw
APPDB=quillon
# Small enough to start quickly and often.
MY_OPTIONS=(--innodb-buffer-pool-size=32M)
mkdir -p "$BASE"
chmod 755 "$BASE"
source "$(dirname "${BASH_SOURCE[0]}")/testservers.sh"

# A process and every descendant, stopped first so nothing is left to restart or reap the others,
# then killed together.
descendants() { local child; for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done; }
kill_tree() {
  local top=$1 pids
  kill -STOP "$top" 2>/dev/null || return 0
  pids="$top $(descendants "$top")"
  kill -STOP $pids 2>/dev/null || true
  kill -KILL $pids 2>/dev/null || true
  # Gone, not merely signalled: a restart must not meet its shared memory or its port still held.
  wait_for 10 bash -c "! kill -0 $top"
}

pg_pid() { head -n1 "$BASE/pg/data/postmaster.pid" 2>/dev/null || true; }
pg_kill() {
  local pid; pid=$(pg_pid)
  if [ -n "$pid" ]; then kill_tree "$pid"; fi
  wait_for 10 bash -c "! ss -ltn | grep -q '127.0.0.1:$PGPORT '"
}

my_kill() {
  local pid; pid=$(my_pid)
  if [ -n "$pid" ]; then kill_tree "$pid"; fi
  wait_for 10 bash -c "! ss -ltn | grep -q '127.0.0.1:$MYPORT '"
  # A killed server cannot remove its pid file; the next start would still find it harmless, but
  # a later kill must not hit a recycled process id.
  rm -f "$BASE/my/mysqld.pid"
}

fb_kill() {
  if [ -s "$BASE/fb.pid" ]; then kill_tree "$(cat "$BASE/fb.pid")"; fi
  rm -f "$BASE/fb.pid"
  wait_for 10 bash -c "! ss -ltn | grep -q '127.0.0.1:$FBPORT '"
}

server_pid() {
  case "$1" in
    pg) pg_pid ;;
    my) my_pid ;;
    fb) cat "$BASE/fb.pid" 2>/dev/null || true ;;
  esac
}
signal_all() { # signal_all SIGNAL KIND
  local pid; pid=$(server_pid "$2")
  if [ -n "$pid" ]; then kill "-$1" "$pid" $(descendants "$pid") 2>/dev/null || true; fi
}

cmd=${1:-}; kind=${2:-}
case "$cmd:$kind" in
  freeze:pg|freeze:my|freeze:fb) signal_all STOP "$kind" ;;
  thaw:pg|thaw:my|thaw:fb) signal_all CONT "$kind" ;;
  start:pg|stop:pg|kill:pg|start:my|stop:my|kill:my|start:fb|stop:fb|kill:fb) "${kind}_${cmd}" ;;
  *) echo "usage: $0 start|stop|kill pg|my|fb" >&2; exit 2 ;;
esac
