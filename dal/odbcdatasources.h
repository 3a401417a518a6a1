#pragma once

#include <QStringList>

namespace dal {

// The names of the ODBC data sources the driver manager knows: the user's own sorted, then the
// system's sorted, both case-insensitively by the user's locale; a name defined in both lists
// appears twice. Empty when the driver manager cannot be loaded.
QStringList listOdbcDataSources();

} // namespace dal
