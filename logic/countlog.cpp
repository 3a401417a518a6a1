/*
 * Formats a table's row count, which arrives already as text, for the activity log and the debug
 * trace.
 */
#include "logic/countlog.h"

#include "support/textutils.h"

namespace logic {

QString countLogLine(const QString &tableName, const QString &countText)
{
    // A count of "1234" gets six spaces in front.
    return QStringLiteral("  ") + support::PadRight(u' ', tableName, 25) + QStringLiteral("  record:")
        + support::AlignText(countText, -10, QStringLiteral(" "));
}

QString countTraceLine(const QString &tableName, const QString &countText)
{
    return QStringLiteral("TABLE_NAME=") + tableName + QStringLiteral("  RecordCount=") + countText;
}

} // namespace logic
