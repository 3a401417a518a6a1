#pragma once

#include "dal/backend.h"

#include <memory>

namespace dal {

// The "SQLite" kind, on the sqlite3 library directly. Parameters: "Database=<file>", then
// "LockingMode" (Normal, Exclusive) and "Synchronous" (Off, Normal, Full, Extra), applied as the
// pragmas they name. A text of several statements runs them all in order; the last one's result is
// the cursor's. A read-only connection (TxOptions) never creates a missing file.
std::unique_ptr<Backend> createSqliteBackend();

} // namespace dal
