#pragma once

#include "dal/backend.h"

#include <sqlite3.h>

#include <memory>

namespace dal::sqlite {

// The table and field lists (columns as in dal/metacolumns.h) of the main database.
std::unique_ptr<Cursor> tableList(sqlite3 *db);
// A table not found gives an empty list. The name is matched without regard to case, as the engine
// reads table names.
std::unique_ptr<Cursor> fieldList(sqlite3 *db, const QString &tableName, int maxStringSize);

} // namespace dal::sqlite
