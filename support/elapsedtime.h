#pragma once

#include <QString>

#include <functional>

namespace support {

// prefix (translated, then followed by one space unless it already ends with one) and the time from
// start to now: days, hours, minutes, seconds and milliseconds, leading zero units left out, or
// "zero". A start not after 1899-12-30 00:00 adds a warning that shows it as a date.
// start and now are OLE dates (support/oledatetime.h). Reads the clock once.
QString TempoImpiegato(const QString &prefix, double start);

// What TempoImpiegato reads as now; an empty function restores the real clock (oleNow).
// Lets tests fix now without waiting.
void setElapsedTimeClock(std::function<double()> now);

} // namespace support
