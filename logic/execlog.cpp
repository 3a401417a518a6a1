#include "logic/execlog.h"

#include <QCoreApplication>
#include <cstdlib>

namespace logic {

QChar timeSeparator(const QLocale &locale)
{
    // The separator is the first punctuation after the hour field: "HH:mm" gives ':', Finnish "H.mm"
    // gives '.'. Letters, quotes and spaces are skipped, so a format such as "HH 'h' mm" falls back to
    // the colon.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    for (; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch.isLetter() || ch == u'\'' || ch.isSpace())
            continue;
        return ch;
    }
    return u':';
}

QString elapsedClockText(qint64 elapsedMilliseconds, const QLocale &locale)
{
    constexpr qint64 MillisecondsPerDay = 24 * 3600 * 1000;
    // A wall clock set back makes the difference negative; its size is what the user wants to see.
    const qint64 ms = std::llabs(elapsedMilliseconds) % MillisecondsPerDay;
    const QChar sep = timeSeparator(locale);
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    return two(ms / 3600000) + sep + two(ms / 60000 % 60) + sep + two(ms / 1000 % 60) + u','
        + QString::number(ms % 1000).rightJustified(3, u'0');
}

QString execLogLine(qint64 rowsAffected, qint64 elapsedMilliseconds, const QLocale &locale)
{
    return QCoreApplication::translate("Quillon", "Sql eseguito. RowsAffected= ") + QString::number(rowsAffected)
        + QCoreApplication::translate("Quillon", ".  Tempo impiegato: ") + elapsedClockText(elapsedMilliseconds, locale);
}

} // namespace logic
