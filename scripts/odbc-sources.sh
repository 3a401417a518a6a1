#!/usr/bin/env bash
# ODBC data sources for the tests, kept apart from the machine's own ODBC set-up.
# Usage: scripts/odbc-sources.sh <services-dir>   (called by scripts/services.sh after the servers run)
# Writes <dir>/odbc/user.ini (read through ODBCINI) and <dir>/odbc/sys/{odbc.ini,odbcinst.ini}
# (read through ODBCSYSINI); scripts/test-env.sh exports both. Rewriting the files is harmless.
#
# The names are chosen to show the order of the data-source list: the user list sorts as
# Alpha_sqlite, beta_pg, Delta_sqlite, quillon_sqlite (a case-sensitive sort would put Delta before
# beta); the system list as Alpha_sqlite (the same name again, as a duplicate), gamma_mariadb.
# Keep them in step with tests/testlib/testservers.cpp.
set -euo pipefail
BASE=${1:?usage: $0 <services-dir>}
PGPORT=${QUILLON_TEST_PG_PORT:-55432}
MYPORT=${QUILLON_TEST_MY_PORT:-53306}
APPDB=quillon
DIR="$BASE/odbc"
mkdir -p "$DIR/sys"

# The drivers are the machine's, with psqlodbc's protocol log switched off: Debian turns it on in
# the driver entry, and then every process that uses the driver leaves a log file in /tmp whatever
# the data source says.
if [ ! -r /etc/odbcinst.ini ]; then echo "odbc-sources: /etc/odbcinst.ini missing (unixodbc)" >&2; exit 1; fi
sed -E 's/^([[:space:]]*CommLog[[:space:]]*=).*/\10/I' /etc/odbcinst.ini >"$DIR/sys/odbcinst.ini.new"
mv "$DIR/sys/odbcinst.ini.new" "$DIR/sys/odbcinst.ini"
for driver in "SQLite3" "PostgreSQL Unicode" "MariaDB Unicode"; do
  grep -qF "[$driver]" "$DIR/sys/odbcinst.ini" || { echo "odbc-sources: ODBC driver \"$driver\" not installed" >&2; exit 1; }
done

# The SQLite file is created by the driver on first connect; the folder must exist and be writable.
# StepAPI=1: without it sqliteodbc reads a whole result into memory at execute, so rows could not
# come in packets and a long result would be held twice.
mkdir -p "$DIR/sqlite"

cat >"$DIR/user.ini.new" <<INI
[ODBC Data Sources]
beta_pg = PostgreSQL Unicode
quillon_sqlite = SQLite3
Delta_sqlite = SQLite3
Alpha_sqlite = SQLite3

[beta_pg]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $PGPORT
Database = $APPDB
CommLog = 0
Debug = 0
UseDeclareFetch = 1
Fetch = 500
BoolsAsChar = 0

[quillon_sqlite]
Driver = SQLite3
Database = $DIR/sqlite/quillon.sqlite
Timeout = 2000
StepAPI = 1

[Delta_sqlite]
Driver = SQLite3
Database = $DIR/sqlite/delta.sqlite
Timeout = 2000
StepAPI = 1

[Alpha_sqlite]
Driver = SQLite3
Database = $DIR/sqlite/alpha.sqlite
Timeout = 2000
StepAPI = 1
INI
mv "$DIR/user.ini.new" "$DIR/user.ini"

cat >"$DIR/sys/odbc.ini.new" <<INI
[ODBC Data Sources]
gamma_mariadb = MariaDB Unicode
Alpha_sqlite = SQLite3

[gamma_mariadb]
Driver = MariaDB Unicode
Server = 127.0.0.1
Port = $MYPORT
Database = $APPDB

[Alpha_sqlite]
Driver = SQLite3
Database = $DIR/sqlite/alpha.sqlite
Timeout = 2000
StepAPI = 1
INI
mv "$DIR/sys/odbc.ini.new" "$DIR/sys/odbc.ini"
chmod -R a+rX "$DIR"
chmod a+rwx "$DIR/sqlite"
