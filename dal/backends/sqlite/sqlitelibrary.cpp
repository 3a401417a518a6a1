#include "dal/backends/sqlite/sqlitelibrary.h"

#include "dal/backends/clientlibrary.h"

namespace dal::sqlite {

namespace {

void resolveAll(ClientLibrary &library, Api &fns)
{
    QUILLON_SQLITE_FUNCTIONS(QUILLON_CLIENT_FUNCTION_RESOLVE)
}

} // namespace

const Api &api()
{
    // Asked for every value read: the lookup under a lock happens once, and a load that failed
    // leaves this unset so that the next connection tries again.
    static const Api &loaded = loadedOnce<Api>(QStringLiteral("libsqlite3.so.0"), [](const QString &file) {
        return loadFunctions<Api>(file, QStringLiteral("SQLite"), resolveAll);
    });
    return loaded;
}

} // namespace dal::sqlite
