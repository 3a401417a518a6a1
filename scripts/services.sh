#!/usr/bin/env bash
# Throw-away test servers on loopback, data under $QUILLON_SERVICES_DIR (default /var/tmp/quillon-services).
# Usage: scripts/services.sh {start|stop|restart} [pg] [my] [fb] [odbc]   (default: all)
# Idempotent: starting twice or stopping twice is harmless; start waits until each server answers.
# Run as root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BASE=${QUILLON_SERVICES_DIR:-/var/tmp/quillon-services}
PGPORT=${QUILLON_TEST_PG_PORT:-55432}
MYPORT=${QUILLON_TEST_MY_PORT:-53306}
FBPORT=${QUILLON_TEST_FB_PORT:-53050}
APPUSER=quillon
APPPASS=quillon_pw
APPDB=quillon
mkdir -p "$BASE"
chmod 755 "$BASE"
source "$root/scripts/testservers.sh"

# Beyond what every test server has: the benchmarks' databases, and the rights tests use to end
# their own sessions and so prove reconnection.
services_pg_start() {
  pg_start
  pg_sql <<SQL
SELECT 'CREATE DATABASE ${APPDB}_bench OWNER $APPUSER' WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = '${APPDB}_bench')\gexec
SQL
  pg_sql -c "GRANT pg_signal_backend TO $APPUSER" >/dev/null
}
services_my_start() {
  my_start
  my_sql <<SQL
CREATE DATABASE IF NOT EXISTS ${APPDB}_bench CHARACTER SET utf8mb4;
GRANT ALL ON ${APPDB}_bench.* TO '$APPUSER'@'localhost';
GRANT ALL ON ${APPDB}_bench.* TO '$APPUSER'@'127.0.0.1';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO '$APPUSER'@'localhost';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO '$APPUSER'@'127.0.0.1';
SQL
}
services_fb_start() { fb_start; }
# ODBC data sources for the tests live in their own script (written once the servers run).
services_odbc_start() { if [ -x "$root/scripts/odbc-sources.sh" ]; then "$root/scripts/odbc-sources.sh" "$BASE"; fi; }
odbc_stop() { :; }

cmd=${1:-}; shift || true
svcs=${*:-pg my fb odbc}
for s in $svcs; do
  case "$cmd" in
    start) "services_${s}_start" ;;
    stop) "${s}_stop" ;;
    restart) "${s}_stop"; "services_${s}_start" ;;
    *) echo "usage: $0 start|stop|restart [pg] [my] [fb] [odbc]" >&2; exit 2 ;;
  esac
done
