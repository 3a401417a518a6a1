/*
 * Turns a library name into a ready table of client functions: api() goes through loadedOnce() to
 * load(), which has resolveAll() fill an Api and then initialises the library, throwing DbError if
 * that fails.
 */
#include "dal/backends/mariadb/mariadblibrary.h"

#include "dal/backends/clientlibrary.h"
#include "dal/dberror.h"

#include <QCoreApplication>


namespace dal::my {

QString defaultLibraryName()
{
    return QStringLiteral("libmariadb.so.3");
}

// Expands the header's function list, so an entry added there gets its member and its lookup
// together.
static void resolveAll(ClientLibrary &library, Api &fns)
{
    QUILLON_MARIADB_FUNCTIONS(QUILLON_CLIENT_FUNCTION_RESOLVE)
}

static std::unique_ptr<Api> load(const QString &libraryName)
{
    auto fns = loadFunctions<Api>(libraryName, QStringLiteral("MySQL/MariaDB"), resolveAll);
    // mysql_init would do this lazily, but not safely when two threads connect at once.
    if (fns->serverInit(0, nullptr, nullptr) != 0) {
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Libreria client di MySQL/MariaDB (%1) non inizializzata.").arg(libraryName));
    }
    return fns;
}

const Api &api(const QString &libraryName)
{
    return loadedOnce(libraryName, &load);
}

} // namespace dal::my
