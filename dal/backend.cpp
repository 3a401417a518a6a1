#include "dal/backend.h"

#include <QCoreApplication>

namespace dal {

void Backend::resetSession()
{
    try {
        rollback();
    } catch (const DbError &error) {
        // Engines that refuse a rollback outside a transaction say so as a statement error; a
        // lost link is what matters, and isAlive() tells it below.
        if (error.kind() == DbError::Kind::Connection)
            throw;
    }
    if (!isAlive())
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Connessione persa."));
}

void Backend::nameOrigins(FieldList &) {}

} // namespace dal
