#include "dal/backendkinds.h"

#include "dal/backends/firebirdbackend.h"
#include "dal/backends/mariadbbackend.h"
#include "dal/backends/odbcbackend.h"
#include "dal/backends/postgresbackend.h"
#include "dal/backends/sqlitebackend.h"

#include <algorithm>

namespace dal {

namespace {

// SQL Server and Access are reached through their ODBC drivers: one backend, three ways in.
const BackendKind kinds[] = {
    {QLatin1StringView("ODBC"), [] { return createOdbcBackend(OdbcFlavor::DataSource); }},
    {QLatin1StringView("PG"), createPostgresBackend},
    {QLatin1StringView("MySQL"), createMariaDbBackend},
    {QLatin1StringView("SQLite"), createSqliteBackend},
    {QLatin1StringView("MSSQL"), [] { return createOdbcBackend(OdbcFlavor::SqlServer); }},
    {QLatin1StringView("MSAcc"), [] { return createOdbcBackend(OdbcFlavor::Access); }},
    {QLatin1StringView("IB"), createFirebirdBackend},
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
