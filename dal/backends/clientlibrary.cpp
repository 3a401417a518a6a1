/*
 * Loads a client library through QLibrary and looks up its functions by name, turning either
 * failure into a connection error.
 */
#include "dal/backends/clientlibrary.h"

#include "dal/dberror.h"

#include <QCoreApplication>
#include <QLibrary>

namespace dal {

ClientLibrary::ClientLibrary(const QString &fileName, const QString &product)
    : m_library(std::make_unique<QLibrary>(fileName)), m_product(product)
{
    // Throwing here means that no object exists without its library loaded, so address() can
    // resolve without checking.
    if (!m_library->load()) {
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Libreria client di %1 non disponibile (%2): %3")
                          .arg(product, fileName, m_library->errorString()));
    }
}

// The library stays loaded for the life of the process: its functions may still be referenced.
ClientLibrary::~ClientLibrary() = default;

// The pointer is untyped: resolve() casts it to the type of the member it fills, so symbol and
// member must match.
void *ClientLibrary::address(const char *symbol)
{
    void *fn = reinterpret_cast<void *>(m_library->resolve(symbol));
    if (!fn) {
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Libreria client di %1 non adatta (%2): manca la funzione %3")
                          .arg(m_product, m_library->fileName(), QLatin1String(symbol)));
    }
    return fn;
}

} // namespace dal
