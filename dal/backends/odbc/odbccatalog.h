#pragma once

#include "dal/backends/odbc/odbcstatement.h"

#include <QStringList>

namespace dal::odbc {

// The table list and the field list (columns in metacolumns.h) through SQLTables and SQLColumns.
// searchEscape is the driver's SQL_SEARCH_PATTERN_ESCAPE, empty when the driver has none.
std::unique_ptr<Cursor> tableList(const std::shared_ptr<Link> &link);
std::unique_ptr<Cursor> fieldList(const std::shared_ptr<Link> &link, const QString &tableName,
                                  const QString &searchEscape);

} // namespace dal::odbc
