#pragma once

#include "dal/backend.h"
#include "dal/backends/firebird/firebirdstatement.h"

namespace dal::firebird {

// The table and field lists (columns as in dal/metacolumns.h), read from the system tables in a
// read-only transaction of their own. Firebird 3 has no schemas: SCHEMA_NAME and CATALOG_NAME stay empty.
std::unique_ptr<Cursor> tableList(const std::shared_ptr<Attachment> &attachment);
// The name is data, bound as a parameter. A name in double quotes is taken literally; a bare name is
// tried as typed and then, as the engine itself reads unquoted identifiers, in upper case.
std::unique_ptr<Cursor> fieldList(const std::shared_ptr<Attachment> &attachment, const QString &tableName,
                                  const FormatOptions &format);

// Gives capped text columns of a result their declared size in characters (and LongText when that
// exceeds MaxStringSize); the engine describes them only up to the 32 KiB wire limit.
void applyDeclaredSizes(const std::shared_ptr<Attachment> &attachment, const Statement &statement, FieldList &fields,
                        const FormatOptions &format);

} // namespace dal::firebird
