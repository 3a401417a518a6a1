/*
 * Builds a readable duration from a start moment to now, both as day counts with fractions. The
 * difference is split in two: wholeDays gives the signed day count, and the rest of its magnitude
 * is broken into hours, minutes, seconds and milliseconds. The clock can be replaced through
 * setElapsedTimeClock, which shares one unguarded function object with TempoImpiegato.
 */
#include "support/elapsedtime.h"

#include "support/oledatetime.h"
#include "support/textutils.h"
#include "support/translation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace support {

namespace {

std::function<double()> &elapsedTimeClock()
{
    static std::function<double()> clock;
    return clock;
}

// Truncated toward zero, then kept to its low 32 bits like any signed 32-bit integer would;
// out-of-range doubles are clamped first, as converting them is undefined.
qint32 wholeDays(double days)
{
    if (std::isnan(days))
        return 0;
    // Just below 2^63, about 9.22e18, so the conversion to qint64 stays defined.
    constexpr double limit = 9.0e18;
    const double truncated = std::trunc(std::clamp(days, -limit, limit));
    return qint32(quint32(quint64(qint64(truncated))));
}

} // namespace

void setElapsedTimeClock(std::function<double()> now)
{
    elapsedTimeClock() = std::move(now);
}

QString TempoImpiegato(const QString &prefix, double start)
{
    static const char *const unitWords[] = {
        QT_TRANSLATE_NOOP("Quillon", "h | ore per TempoImpiegato"),
        QT_TRANSLATE_NOOP("Quillon", "m | minuti per TempoImpiegato"),
        QT_TRANSLATE_NOOP("Quillon", "s | secondi per TempoImpiegato"),
        QT_TRANSLATE_NOOP("Quillon", "ms | millisecondi per TempoImpiegato"),
    };
    const char *const dayWord = QT_TRANSLATE_NOOP("Quillon", "gg | giorni per TempoImpiegato");
    const char *const warning = QT_TRANSLATE_NOOP("Quillon", "(ora di inizio \"%s\" probabilmente errata!)");

    QString result = Translate(prefix);
    if (!result.isEmpty() && !EndsWithText(result, QStringLiteral(" ")))
        result.append(u' ');

    // The first parentheses fetch the stored function and the second call it; an empty one falls
    // back to oleNow.
    const double now = elapsedTimeClock() ? elapsedTimeClock()() : oleNow();
    const double difference = now - start;

    bool shown = false;
    const qint32 days = wholeDays(difference);
    if (days != 0) {
        result += QString::number(days) + TranslateWord(QString::fromUtf8(dayWord));
        shown = true;
    }

    constexpr qint64 MillisecondsPerDay = 86400000;
    // The sign survives only in the day count: a difference of -1.25 gives -1 days and 6 hours.
    const double scaled = std::fabs(difference) * double(MillisecondsPerDay);
    // Beyond 2^53 ms the double has no millisecond left to round; fmod keeps the time of day sane.
    const qint64 t = scaled < 9.0e15 ? std::llround(scaled) % MillisecondsPerDay
                                     : qint64(std::fmod(scaled, double(MillisecondsPerDay)));
    // A difference of 0.0625 days is 5,400,000 ms, which splits into 1 hour, 30 minutes, 0 seconds
    // and 0 milliseconds.
    const qint64 values[] = {t / 3600000, (t / 60000) % 60, (t / 1000) % 60, t % 1000};
    const int digits[] = {2, 2, 2, 3};
    for (int unit = 0; unit < 4; ++unit) {
        // Once a larger unit has been shown, the smaller ones follow even when zero, so those
        // 0.0625 days print the numbers 01, 30, 00 and 000.
        if (values[unit] != 0 || shown) {
            result += QStringLiteral("%1").arg(values[unit], digits[unit], 10, QLatin1Char('0'))
                      + TranslateWord(QString::fromUtf8(unitWords[unit]));
            shown = true;
        }
    }
    if (!shown)
        result += QStringLiteral("zero");

    // The warning is added after the elapsed time and does not replace it; a start of exactly 0
    // gets it too.
    if (!(start > 0)) {
        result += QStringLiteral("   ")
                  + FormatSafe(Translate(QString::fromUtf8(warning)), {oleDateToText(start)});
    }
    return result;
}

} // namespace support
