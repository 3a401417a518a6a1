#!/usr/bin/env bash
# Throw-away test servers on loopback, data under $QUILLON_SERVICES_DIR (default /var/tmp/quillon-services).
# Usage: scripts/services.sh {start|stop|restart} [pg] [my] [fb] [odbc]   (default: all)
# Idempotent: starting twice or stopping twice is harmless; start waits until each server answers.
# Run as root. PostgreSQL refuses root, so it runs as the postgres user.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BASE=${QUILLON_SERVICES_DIR:-/var/tmp/quillon-services}
PGBIN=/usr/lib/postgresql/15/bin
PGPORT=${QUILLON_TEST_PG_PORT:-55432}
MYPORT=${QUILLON_TEST_MY_PORT:-53306}
FBPORT=${QUILLON_TEST_FB_PORT:-53050}
APPUSER=quillon
APPPASS=quillon_pw
APPDB=quillon
mkdir -p "$BASE"
chmod 755 "$BASE"

wait_for() { # wait_for SECONDS cmd...
  local t=$1; shift; local end=$((SECONDS + t))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= end)); then echo "timeout waiting for: $*" >&2; return 1; fi
    sleep 0.2
  done
}

pg_start() {
  mkdir -p "$BASE/pg"; chown postgres:postgres "$BASE/pg"; chmod 700 "$BASE/pg"
  if [ ! -s "$BASE/pg/data/PG_VERSION" ]; then
    runuser -u postgres -- "$PGBIN/initdb" -D "$BASE/pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$BASE/pg/initdb.log"
  fi
  if ! runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" status >/dev/null 2>&1; then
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
SELECT 'CREATE DATABASE ${APPDB}_bench OWNER $APPUSER' WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = '${APPDB}_bench')\gexec
SQL
  # Tests terminate their own sessions to prove reconnection; that needs this role.
  psql -X -q -h "$BASE/pg" -p "$PGPORT" -U postgres -d postgres -c "GRANT pg_signal_backend TO $APPUSER" >/dev/null
}
pg_stop() {
  if [ -s "$BASE/pg/data/PG_VERSION" ] && runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" status >/dev/null 2>&1; then
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$BASE/pg/data" -m fast -w stop >/dev/null
  fi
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
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci --skip-name-resolve \
        </dev/null >/dev/null 2>&1 & )
    wait_for 60 mariadb-admin --no-defaults --socket="$(my_sock)" -u root ping
  fi
  mariadb --no-defaults --socket="$(my_sock)" -u root <<SQL
CREATE USER IF NOT EXISTS '$APPUSER'@'localhost' IDENTIFIED BY '$APPPASS';
CREATE USER IF NOT EXISTS '$APPUSER'@'127.0.0.1' IDENTIFIED BY '$APPPASS';
CREATE DATABASE IF NOT EXISTS $APPDB CHARACTER SET utf8mb4;
GRANT ALL ON $APPDB.* TO '$APPUSER'@'localhost';
GRANT ALL ON $APPDB.* TO '$APPUSER'@'127.0.0.1';
CREATE DATABASE IF NOT EXISTS ${APPDB}_bench CHARACTER SET utf8mb4;
GRANT ALL ON ${APPDB}_bench.* TO '$APPUSER'@'localhost';
GRANT ALL ON ${APPDB}_bench.* TO '$APPUSER'@'127.0.0.1';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO '$APPUSER'@'localhost';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO '$APPUSER'@'127.0.0.1';
SQL
}
my_stop() {
  if [ -s "$BASE/my/mysqld.pid" ]; then
    local pid; pid=$(cat "$BASE/my/mysqld.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid"
      for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
}

# Firebird: test databases are files opened embedded (FIREBIRD_LOCK must be writable); a server on
# 127.0.0.1:$FBPORT with a private configuration root and security database serves "host:path" tests.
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
  # The server runs as firebird; embedded tests run as root with the same lock folder.
  chown -R firebird:firebird "$D"
  chmod -R g+rwX,o+rwX "$D/lock" "$D/data"
  if ! { [ -s "$BASE/fb.pid" ] && kill -0 "$(cat "$BASE/fb.pid")" 2>/dev/null; }; then
    if ss -ltn | grep -q "127.0.0.1:$FBPORT "; then echo "port $FBPORT already in use" >&2; return 1; fi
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

# ODBC data sources for the tests live in their own script (written once the servers run).
odbc_start() { if [ -x "$root/scripts/odbc-sources.sh" ]; then "$root/scripts/odbc-sources.sh" "$BASE"; fi; }
odbc_stop() { :; }

cmd=${1:-}; shift || true
svcs=${*:-pg my fb odbc}
for s in $svcs; do
  case "$cmd" in
    start) "${s}_start" ;;
    stop) "${s}_stop" ;;
    restart) "${s}_stop"; "${s}_start" ;;
    *) echo "usage: $0 start|stop|restart [pg] [my] [fb] [odbc]" >&2; exit 2 ;;
  esac
done
