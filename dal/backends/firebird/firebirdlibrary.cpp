#include "dal/backends/firebird/firebirdlibrary.h"

#include "dal/backends/clientlibrary.h"

namespace dal::firebird {

static void resolveAll(ClientLibrary &library, Api &fns)
{
    QUILLON_FBCLIENT_FUNCTIONS(QUILLON_CLIENT_FUNCTION_RESOLVE)
}

const Api &api()
{
    // Asked for every call, a fetched row's among them: the lookup under a lock happens once, and a
    // load that failed leaves this unset so that the next connection tries again.
    static const Api &loaded = loadedOnce<Api>(QStringLiteral("libfbclient.so.2"), [](const QString &file) {
        return loadFunctions<Api>(file, QStringLiteral("Firebird"), resolveAll);
    });
    return loaded;
}

} // namespace dal::firebird
