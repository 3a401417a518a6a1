#include "dal/backends/odbc/odbclibrary.h"

#include "dal/backends/clientlibrary.h"

namespace dal::odbc {

namespace {

void resolveAll(ClientLibrary &library, Api &fns)
{
    QUILLON_ODBC_FUNCTIONS(QUILLON_CLIENT_FUNCTION_RESOLVE)
}

} // namespace

const Api &api()
{
    // Asked for every value read: the lookup under a lock happens once, and a load that failed
    // leaves this unset so that the next connection tries again.
    static const Api &loaded = loadedOnce<Api>(QStringLiteral("libodbc.so.2"), [](const QString &file) {
        return loadFunctions<Api>(file, QStringLiteral("ODBC"), resolveAll);
    });
    return loaded;
}

} // namespace dal::odbc
