#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace logic {

inline constexpr int MaxTableNameLength = 128;

QString tableNameMissingText();  // "Indicare il nome della tabella"

// The table name Fields takes from the editor: the editor text without "--" lines, line ends and other
// control characters read as spaces, cut after " FROM " and before " WHERE " (ASCII letters of either
// case), trimmed. Empty, or longer than MaxTableNameLength code units, gives no name.
std::optional<QString> tableNameFromEditor(const QStringList &lines);

} // namespace logic
