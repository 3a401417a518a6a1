/*
 * Ties each driver identifier to the function that makes its backend and to its trace category, in
 * one constant table. Callers either walk the whole table or look up one row, and both get a view
 * into the same static array: nothing is allocated or freed, and a row pointer stays valid as long
 * as the program runs.
 */
#include "dal/backendkinds.h"

#include "dal/backends/firebird/firebirdbackend.h"
#include "dal/backends/mariadb/mariadbbackend.h"
#include "dal/backends/odbc/odbcbackend.h"
#include "dal/backends/postgres/postgresbackend.h"
#include "dal/backends/sqlite/sqlitebackend.h"

#include <algorithm>

namespace dal {

namespace {

// Debug and info messages stay off unless a logging rule enables them. The table refers to these
// categories by address, and its three ODBC rows share one.
Q_LOGGING_CATEGORY(lcSqlite, "quillon.dal.sqlite", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPostgres, "quillon.dal.pg", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMariaDb, "quillon.dal.mariadb", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFirebird, "quillon.dal.firebird", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOdbc, "quillon.dal.odbc", QtWarningMsg)

// SQL Server and Access are reached through their ODBC drivers: one backend, three ways in.
const BackendKind kinds[] = {
    {QLatin1StringView("ODBC"), [] { return createOdbcBackend(OdbcFlavor::DataSource); }, &lcOdbc},
    {QLatin1StringView("PG"), createPostgresBackend, &lcPostgres},
    {QLatin1StringView("MySQL"), createMariaDbBackend, &lcMariaDb},
    {QLatin1StringView("SQLite"), createSqliteBackend, &lcSqlite},
    {QLatin1StringView("MSSQL"), [] { return createOdbcBackend(OdbcFlavor::SqlServer); }, &lcOdbc},
    {QLatin1StringView("MSAcc"), [] { return createOdbcBackend(OdbcFlavor::Access); }, &lcOdbc},
    {QLatin1StringView("IB"), createFirebirdBackend, &lcFirebird},
};

} // namespace

std::span<const BackendKind> backendKinds()
{
    return kinds;
}

const BackendKind *findBackendKind(const QString &driverId)
{
    const auto it = std::find_if(std::begin(kinds), std::end(kinds),
                                 [&driverId](const BackendKind &kind) { return driverId == kind.driverId; });
    return it == std::end(kinds) ? nullptr : it;
}

} // namespace dal
