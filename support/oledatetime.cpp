#include "support/oledatetime.h"

#include <QLocale>

#include <cmath>

namespace support {

namespace {

constexpr qint64 MillisecondsPerDay = 86400000;

QDate oleEpoch()
{
    return QDate(1899, 12, 30);
}

// A QLocale format without the unquoted letters of one field and the blank in front of each.
QString withoutField(const QString &format, QChar field)
{
    QString result;
    bool quoted = false;
    for (QChar ch : format) {
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == field) {
            if (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            continue;
        }
        result.append(ch);
    }
    return result.trimmed();
}

} // namespace

double toOleDate(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = oleEpoch().daysTo(local.date());
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(MillisecondsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromOleDate(double oleDate)
{
    if (!std::isfinite(oleDate))
        return QDateTime();
    double whole = std::trunc(oleDate);
    qint64 ms = std::llround(std::fabs(oleDate - whole) * double(MillisecondsPerDay));
    if (ms >= MillisecondsPerDay) {
        ms -= MillisecondsPerDay;
        whole += oleDate < 0 ? -1 : 1;
    }
    const QDate date = oleEpoch().addDays(qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double oleNow()
{
    return toOleDate(QDateTime::currentDateTime());
}

qint64 oleMilliseconds(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return oleEpoch().daysTo(local.date()) * MillisecondsPerDay + local.time().msecsSinceStartOfDay();
}

qint64 oleMillisecondsNow()
{
    // Converting to local time costs a time-zone lookup. The offset between the wall clock and the
    // UTC count only changes when the zone or daylight-saving time does, so it is taken again once
    // a second: a clock set by hand still shows at once, a daylight-saving change within a second.
    thread_local bool offsetTaken = false;
    thread_local qint64 offsetTakenAt = 0;
    thread_local qint64 offset = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (!offsetTaken || utc < offsetTakenAt || utc - offsetTakenAt >= 1000) {
        offsetTaken = true;
        offset = oleMilliseconds(QDateTime::fromMSecsSinceEpoch(utc)) - utc;
        offsetTakenAt = utc;
    }
    return utc + offset;
}

QString oleDateToText(double oleDate)
{
    const QDateTime dateTime = fromOleDate(oleDate);
    if (!dateTime.isValid())
        return QString();
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year would show 1899, the typical wrong start moment, as 99.
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString text = locale.toString(dateTime.date(), dateFormat);
    if (dateTime.time().msecsSinceStartOfDay() != 0) {
        const QString timeFormat = withoutField(locale.timeFormat(QLocale::LongFormat), u't');
        text += u' ' + locale.toString(dateTime.time(), timeFormat);
    }
    return text;
}

} // namespace support
