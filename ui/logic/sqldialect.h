#pragma once

namespace ui {

// The SQL flavour the statement editor highlights; each connection kind picks one.
enum class SqlDialect { sqlStandard, sqlPostgres, sqlMySQL, sqlMSSQL2K, sqlInterbase6 };

} // namespace ui
