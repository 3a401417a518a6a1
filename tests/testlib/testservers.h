#pragma once

#include "dal/paramlist.h"

#include <QString>
#include <QStringList>

// Where the test servers started by scripts/services.sh listen. Every value can be overridden by the
// environment variable named beside it; the defaults are the script's own, so a test run after
// `scripts/services.sh start` needs nothing else.
namespace testservers {

QString env(const char *name, const QString &fallback);
// The source tree: QUILLON_SOURCE_DIR (set by CTest), else the tree this test program was built from.
QString sourceDir();

// PostgreSQL: QUILLON_TEST_PG_HOST, _PORT, _DB, _USER, _PASSWORD (127.0.0.1, 55432, quillon, quillon, quillon_pw)
dal::ParamList postgres();
// MariaDB: QUILLON_TEST_MY_HOST, _PORT, _DB, _USER, _PASSWORD (127.0.0.1, 53306, quillon, quillon, quillon_pw)
dal::ParamList mariadb();
// A folder where Firebird test databases may be created and opened embedded: QUILLON_TEST_FB_DIR
QString firebirdDir();
// A fresh Firebird database file made for the caller (embedded, UTF8); removed by the caller.
QString createFirebirdDatabase(const QString &fileName);
// The MS Access sample: QUILLON_TEST_MDB (default <source>/../shared/fixtures/DateTestDatabase.mdb);
// empty when the file is missing, and only then may Access tests skip. A run that must reach every
// database (QUILLON_REQUIRE_ALL_DATABASES set, as scripts/run-tests.sh does) fails the calling test
// function instead of letting it skip.
QString accessSample();
// ODBC data sources written by scripts/odbc-sources.sh (through ODBCINI/ODBCSYSINI, see
// exportClientEnvironment): a SQLite file, the PostgreSQL and the MariaDB test servers.
QString odbcSqliteDsn();    // "quillon_sqlite", a user data source
QString odbcPostgresDsn();  // "beta_pg", a user data source streaming through UseDeclareFetch
QString odbcMariaDbDsn();   // "gamma_mariadb", a system data source
// Every data-source name in the order the list must show them: user names sorted, then system
// names sorted ("Delta_sqlite" after "beta_pg": case does not count), "Alpha_sqlite" being in both.
QStringList odbcDataSourcesInListOrder();
// The parameter lines of each kind as its tab gives them, for tests that connect without the window.
// A SQLite file, with the locking and sync lines Connect adds unless bare.
dal::ParamList sqliteFile(const QString &path, bool bare = false);
// A Firebird database file opened embedded as SYSDBA.
dal::ParamList firebirdFile(const QString &path);
// An ODBC data source with the user and password of login (none when login is empty); exports the
// client environment first, so the driver manager finds the test services' sources.
dal::ParamList odbcSource(const QString &dataSource, const dal::ParamList &login = {});

// A closed loopback port for unreachable-server tests.
int closedPort();

// The process's database test settings: ODBCINI/ODBCSYSINI and FIREBIRD_LOCK exported into this
// process's environment from the services folder (QUILLON_SERVICES_DIR, default /var/tmp/quillon-services).
void exportClientEnvironment();
QString servicesDir();

} // namespace testservers
