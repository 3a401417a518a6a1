#pragma once

#include "dal/backend.h"

#include <memory>

namespace dal {

// The three kinds reached through the ODBC driver manager: a configured data source ("ODBC"),
// SQL Server through FreeTDS ("MSSQL") and an Access file through mdbtools ("MSAcc").
enum class OdbcFlavor { DataSource, SqlServer, Access };

std::unique_ptr<dal::Backend> createOdbcBackend(OdbcFlavor flavor);

} // namespace dal
