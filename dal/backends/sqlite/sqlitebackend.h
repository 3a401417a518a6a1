#pragma once

#include "dal/backend.h"

#include <memory>

namespace dal {

// The "SQLite" kind, on the sqlite3 library directly. Parameters: "Database=<file>", then
// "LockingMode" (Normal, Exclusive) and "Synchronous" (Off, Normal, Full, Extra), applied as the
// pragmas they name. A text of several statements runs them all in order; the last one's result is
// the cursor's. A read-only connection (TxOptions) never creates a missing file.
std::unique_ptr<Backend> createSqliteBackend();

// How a declared column type maps to the layer's kinds (exposed for tests).
struct SqliteDeclaredType
{
    FieldKind kind = FieldKind::Other;
    int size = 0;        // characters of a sized text type
    int precision = -1;  // of NUMERIC(p,s) and the like
    int scale = -1;
};
SqliteDeclaredType classifySqliteType(const QString &declared, int maxStringSize);

} // namespace dal
