#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ui::logic {

// One activity-log line: "dd-mmm hh:nn:ss " in the given locale (its abbreviated month name),
// then the message exactly as given, line breaks included.
QString logLine(const QDateTime &moment, const QLocale &locale, const QString &message);

} // namespace ui::logic
