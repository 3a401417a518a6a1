#include "dal/backend.h"

// Each kind lives in one file of dal/backends/ with a create function; dal/CMakeLists.txt defines
// QUILLON_HAS_<KIND>_BACKEND for every kind present, and an absent kind reports itself unavailable.
#ifdef QUILLON_HAS_SQLITE_BACKEND
#include "dal/backends/sqlitebackend.h"
#define QUILLON_HAS_SQLITE 1
#endif
#ifdef QUILLON_HAS_POSTGRES_BACKEND
#include "dal/backends/postgresbackend.h"
#define QUILLON_HAS_PG 1
#endif
#ifdef QUILLON_HAS_MARIADB_BACKEND
#include "dal/backends/mariadbbackend.h"
#define QUILLON_HAS_MYSQL 1
#endif
#ifdef QUILLON_HAS_FIREBIRD_BACKEND
#include "dal/backends/firebirdbackend.h"
#define QUILLON_HAS_IB 1
#endif
#ifdef QUILLON_HAS_ODBC_BACKEND
#include "dal/backends/odbcbackend.h"

#include <QCoreApplication>
#define QUILLON_HAS_ODBC 1
#endif

namespace dal {

std::unique_ptr<Backend> createBackend(const QString &driverId)
{
#ifdef QUILLON_HAS_SQLITE
    if (driverId == QLatin1String("SQLite"))
        return createSqliteBackend();
#endif
#ifdef QUILLON_HAS_PG
    if (driverId == QLatin1String("PG"))
        return createPostgresBackend();
#endif
#ifdef QUILLON_HAS_MYSQL
    if (driverId == QLatin1String("MySQL"))
        return createMariaDbBackend();
#endif
#ifdef QUILLON_HAS_IB
    if (driverId == QLatin1String("IB"))
        return createFirebirdBackend();
#endif
#ifdef QUILLON_HAS_ODBC
    if (driverId == QLatin1String("ODBC"))
        return createOdbcBackend(OdbcFlavor::DataSource);
    if (driverId == QLatin1String("MSSQL"))
        return createOdbcBackend(OdbcFlavor::SqlServer);
    if (driverId == QLatin1String("MSAcc"))
        return createOdbcBackend(OdbcFlavor::Access);
#endif
    throw DbError(DbError::Kind::Connection,
                  QCoreApplication::translate("Quillon", "Driver \"%1\" non disponibile in questa installazione.").arg(driverId));
}

} // namespace dal
