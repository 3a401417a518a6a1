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

static std::unique_ptr<Api> load(const QString &libraryName)
{
    return loadFunctions<Api>(libraryName, QStringLiteral("PostgreSQL"), resolveAll);
}

const Api &api(const QString &libraryName)
{
    return loadedOnce(libraryName, &load);
}

} // namespace dal::pg
