#pragma once

#include <QDateTime>
#include <QString>

// Date-times as doubles counting days since 1899-12-30 00:00 local time, the fraction being the time
// of day (the OLE Automation convention). Before that day the whole part counts back while the
// fraction still runs forward from midnight: -1.25 is 1899-12-29 06:00. The count follows the local
// calendar and wall clock, so a day across a daylight-saving change is still 1.0.
namespace support {

double toOleDate(const QDateTime &dateTime);
// Millisecond resolution; a time of day that rounds to 24:00 moves to the next day's midnight.
QDateTime fromOleDate(double oleDate);
// The current local date-time with millisecond resolution.
double oleNow();

// Whole milliseconds from 1899-12-30 00:00 to dateTime on the local wall clock: the date's day count
// times 86,400,000 plus the milliseconds of its time of day.
qint64 oleMilliseconds(const QDateTime &dateTime);
// The same for now, cheap enough to be read once per exported value.
qint64 oleMillisecondsNow();

// The date in the default QLocale's short date format with a four-digit year, then a space and the
// time in its long time format without the time zone; the time is left out at exactly midnight.
QString oleDateToText(double oleDate);

} // namespace support
