/*
 * Loads libpq under a given name at run time and hands out its functions as one table, filled from
 * the QUILLON_LIBPQ_FUNCTIONS list.
 */
#include "dal/backends/postgres/postgreslibrary.h"

#include "dal/backends/clientlibrary.h"


namespace dal::pg {

QString defaultLibraryName()
{
    return QStringLiteral("libpq.so.5");
}

static void resolveAll(ClientLibrary &library, Api &fns)
{
    QUILLON_LIBPQ_FUNCTIONS(QUILLON_CLIENT_FUNCTION_RESOLVE)
}

const Api &api(const QString &libraryName)
{
    return loadedOnce<Api>(libraryName, [](const QString &file) {
        return loadFunctions<Api>(file, QStringLiteral("PostgreSQL"), resolveAll);
    });
}

} // namespace dal::pg
