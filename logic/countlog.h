#pragma once

#include <QString>

namespace logic {

// Count's activity-log line for a table with rows: two spaces, the name padded to 25 characters
// (never cut), "  record:", the count right-aligned in 10 characters (a longer one keeps its last 10).
QString countLogLine(const QString &tableName, const QString &countText);

// Count's debug-trace line, the count whole.
QString countTraceLine(const QString &tableName, const QString &countText);

} // namespace logic
