#pragma once

namespace logic {

// The SQL flavour a text is read in; each connection kind picks one.
enum class SqlDialect { sqlStandard, sqlPostgres, sqlMySQL, sqlMSSQL2K, sqlInterbase6 };

} // namespace logic

namespace ui {
using ::logic::SqlDialect;
} // namespace ui
