/*
 * Finds the driver identifier's row and calls its creator, handing the caller sole ownership of
 * the result; an identifier without a row throws.
 */
#include "dal/backend.h"
#include "dal/backendkinds.h"

#include <QCoreApplication>

namespace dal {

std::unique_ptr<Backend> createBackend(const QString &driverId)
{
    if (const BackendKind *kind = findBackendKind(driverId))
        return kind->create();
    throw DbError(DbError::Kind::Connection,
                  QCoreApplication::translate("Quillon", "Driver \"%1\" non disponibile in questa installazione.").arg(driverId));
}

} // namespace dal
