#include "logic/logline.h"

namespace ui::logic {

QString logLine(const QDateTime &moment, const QLocale &locale, const QString &message)
{
    // "hh" without an AM/PM marker is the 24-hour clock; "MMM" is the locale's short month name.
    return locale.toString(moment, QStringLiteral("dd-MMM hh:mm:ss ")) + message;
}

} // namespace ui::logic
