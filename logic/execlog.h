#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace logic {

// The separator the locale writes between hours and minutes; a colon when its time format shows none.
QChar timeSeparator(const QLocale &locale = QLocale());

// Elapsed time as "hh:nn:ss,zzz" with the locale's time separator in place of each colon. Only the
// time of day is shown: whole days drop out, so 25 hours read as 01.
QString elapsedClockText(qint64 elapsedMilliseconds, const QLocale &locale = QLocale());

// The log line after a successful Exec.
QString execLogLine(qint64 rowsAffected, qint64 elapsedMilliseconds, const QLocale &locale = QLocale());

} // namespace logic
