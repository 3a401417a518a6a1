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
PGBIN=/usr/lib/postgresql/15/bin
PGPORT=${QUILLON_FAULT_PG_PORT:-55433}
MYPORT=${QUILLON_FAULT_MY_PORT:-53307}
FBPORT=${QUILLON_FAULT_FB_PORT:-53051}
APPUSER=quillon
APPPASS=quillon_pw
APPDB=quillon
mkdir -p "$BASE"
chmod 755 "$BASE"

wait_for() { # wait_for SECONDS cmd...
  local t=$1; shift; local end=$((SECONDS + t))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= end)); then echo "timeout waiting for: $*" >&2; return 1; fi
    sleep 0.1
  done
}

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
pg_start() {
  mkdir -p "$BASE/pg"; chown postgres:postgres "$BASE/pg"; chmod 700 "$BASE/pg"
  if [ ! -s "$BASE/pg/data/PG_VERSION" ]; then
    runuser -u postgres -- "$PGBIN/initdb" -D "$BASE/pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$BASE/pg/initdb.log"
  fi
  if ! runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" status >/dev/null 2>&1; then
    # A killed postmaster leaves its pid file; pg_ctl start copes with a stale one.
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" -l "$BASE/pg/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $PGPORT -k $BASE/pg -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null
  fi
  wait_for 60 "$PGBIN/pg_isready" -h "$BASE/pg" -p "$PGPORT"
  psql -X -q -v ON_ERROR_STOP=1 -h "$BASE/pg" -p "$PGPORT" -U postgres -d postgres <<SQL
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '$APPUSER') THEN
    CREATE ROLE $APPUSER LOGIN PASSWORD '$APPPASS';
  END IF; END \$\$;
SELECT 'CREATE DATABASE $APPDB OWNER $APPUSER' WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = '$APPDB')\gexec
SQL
}
pg_stop() {
  if [ -s "$BASE/pg/data/PG_VERSION" ] && runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" status >/dev/null 2>&1; then
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" -m fast -w stop >/dev/null
  fi
}
pg_kill() {
  local pid; pid=$(pg_pid)
  if [ -n "$pid" ]; then kill_tree "$pid"; fi
  wait_for 10 bash -c "! ss -ltn | grep -q '127.0.0.1:$PGPORT '"
}

my_sock() { echo "$BASE/my/mysqld.sock"; }
my_start() {
  # A tmpdir of its own: a starting server deletes every "#sql" file in its tmpdir, and in a shared
  # /tmp those are the temporary tables of the other server's running statements.
  mkdir -p "$BASE/my/tmp"; chown mysql:mysql "$BASE/my" "$BASE/my/tmp"
  if [ ! -d "$BASE/my/data/mysql" ]; then
    mariadb-install-db --no-defaults --user=mysql --datadir="$BASE/my/data" \
      --auth-root-authentication-method=socket --skip-test-db >"$BASE/my/install.log" 2>&1
  fi
  if ! mariadb-admin --no-defaults --socket="$(my_sock)" -u root ping >/dev/null 2>&1; then
    ( mariadbd --no-defaults --user=mysql --datadir="$BASE/my/data" --tmpdir="$BASE/my/tmp" --socket="$(my_sock)" \
        --port="$MYPORT" --bind-address=127.0.0.1 --pid-file="$BASE/my/mysqld.pid" \
        --log-error="$BASE/my/error.log" --skip-log-bin --innodb-flush-log-at-trx-commit=0 \
        --innodb-buffer-pool-size=32M --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --skip-name-resolve </dev/null >/dev/null 2>&1 & )
    wait_for 60 mariadb-admin --no-defaults --socket="$(my_sock)" -u root ping
  fi
  mariadb --no-defaults --socket="$(my_sock)" -u root <<SQL
CREATE USER IF NOT EXISTS '$APPUSER'@'localhost' IDENTIFIED BY '$APPPASS';
CREATE USER IF NOT EXISTS '$APPUSER'@'127.0.0.1' IDENTIFIED BY '$APPPASS';
CREATE DATABASE IF NOT EXISTS $APPDB CHARACTER SET utf8mb4;
GRANT ALL ON $APPDB.* TO '$APPUSER'@'localhost';
GRANT ALL ON $APPDB.* TO '$APPUSER'@'127.0.0.1';
SQL
}
my_pid() { cat "$BASE/my/mysqld.pid" 2>/dev/null || true; }
my_stop() {
  local pid; pid=$(my_pid)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}
my_kill() {
  local pid; pid=$(my_pid)
  if [ -n "$pid" ]; then kill_tree "$pid"; fi
  wait_for 10 bash -c "! ss -ltn | grep -q '127.0.0.1:$MYPORT '"
  # A killed server cannot remove its pid file; the next start would still find it harmless, but
  # a later kill must not hit a recycled process id.
  rm -f "$BASE/my/mysqld.pid"
}

# Firebird SuperServer with a private configuration root and security database, as services.sh makes
# its own; the server's pid file lives in the root-owned base folder, where start-stop-daemon trusts it.
FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_start() {
  local R="$BASE/fb/root" D="$BASE/fb"
  mkdir -p "$R" "$D/lock" "$D/data"
  if [ ! -s "$R/firebird.conf" ]; then
    for f in plugins intl UDF firebird.msg; do ln -sfn "$FBLIB/$f" "$R/$f"; done
    cp /etc/firebird/3.0/plugins.conf /etc/firebird/3.0/fbtrace.conf "$R/"
    : >"$R/databases.conf"
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\nUdfAccess = None\n' \
      "$FBPORT" "$D/security3.fdb" >"$R/firebird.conf"
  fi
  if [ ! -s "$D/security3.fdb" ]; then
    FIREBIRD="$R" FIREBIRD_LOCK="$D/lock" isql-fb -q >"$D/init.log" 2>&1 <<SQL
CREATE DATABASE '$D/security3.fdb' USER 'SYSDBA';
INPUT /usr/share/firebird/3.0/security.sql;
COMMIT;
CREATE USER ${APPUSER^^} PASSWORD '$APPPASS' USING PLUGIN Srp;
COMMIT;
SQL
  fi
  if [ ! -s "$D/data/$APPDB.fdb" ]; then
    echo "CREATE DATABASE '$D/data/$APPDB.fdb' USER '${APPUSER^^}' DEFAULT CHARACTER SET UTF8;" |
      FIREBIRD="$R" FIREBIRD_LOCK="$D/lock" isql-fb -q >>"$D/init.log" 2>&1
  fi
  chown -R firebird:firebird "$D"
  if ! { [ -s "$BASE/fb.pid" ] && kill -0 "$(cat "$BASE/fb.pid")" 2>/dev/null; }; then
    # Never pass -p: it binds every interface and ignores RemoteBindAddress.
    FIREBIRD="$R" FIREBIRD_LOCK="$D/lock" start-stop-daemon --start --background --make-pidfile \
      --pidfile "$BASE/fb.pid" --chuid firebird:firebird --exec /usr/sbin/firebird -- -e "$R" -el "$D/lock"
  fi
  wait_for 30 bash -c "ss -ltn | grep -q '127.0.0.1:$FBPORT '"
}
fb_stop() {
  if [ -s "$BASE/fb.pid" ]; then
    start-stop-daemon --stop --quiet --pidfile "$BASE/fb.pid" --retry TERM/10/KILL/5 || true
    rm -f "$BASE/fb.pid"
  fi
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
