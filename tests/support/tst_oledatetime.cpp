/*
 * Pins the conversion between QDateTime and OLE day numbers in both directions, with day 0 at
 * 1899-12-30. The zone is set once before the tests, because the expected values are wall-clock
 * values in it. Rendering goes by the default locale, a process-wide setting that is put back
 * after each test row.
 */
#include "support/oledatetime.h"

#include <QLocale>
#include <QTest>

#include <ctime>

using namespace support;

// Local time is Rome's, so that an error of sign or of the zone offset shows, and the daylight-saving
// change of 2024-03-31 falls inside the dates below.
class TestOleDateTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The C library picks up TZ at tzset(). If the zone did not take effect, the offset check
        // below fails and no test runs.
        qputenv("TZ", "Europe/Rome");
        tzset();
        QCOMPARE(QDateTime(QDate(2024, 1, 10), QTime(12, 0)).offsetFromUtc(), 3600);
    }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void convertsBothWays_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<double>("ole");
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("day and three quarters") << QDateTime(QDate(1899, 12, 31), QTime(18, 0)) << 1.75;
        // Day -1 is 29 December and the 0.25 counts forward from its midnight: 06:00, not 18:00 of
        // the 28th.
        QTest::newRow("before the epoch the fraction runs forward") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        QTest::newRow("two days before") << QDateTime(QDate(1899, 12, 28), QTime(0, 0)) << -2.0;
        QTest::newRow("daylight-saving day noon") << QDateTime(QDate(2024, 3, 31), QTime(12, 0)) << 45382.5;
        QTest::newRow("milliseconds") << QDateTime(QDate(2024, 1, 10), QTime(0, 0, 1, 500)) << 45301.0 + 1500.0 / 86400000.0;
    }
    void convertsBothWays()
    {
        QFETCH(QDateTime, local);
        QFETCH(double, ole);
        QCOMPARE(toOleDate(local), ole);
        QCOMPARE(fromOleDate(ole), local);
        // The same instant given in UTC must yield the local day number.
        QCOMPARE(toOleDate(local.toUTC()), ole);
    }

    void aFractionRoundingToMidnightMovesToTheNextDay()
    {
        QCOMPARE(fromOleDate(0.9999999999), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
        // Times 86400000 this rounds to -172800000, exactly day -2. Splitting off the day first
        // and rounding the forward fraction would give 30 December.
        QCOMPARE(fromOleDate(-1.9999999999), QDateTime(QDate(1899, 12, 28), QTime(0, 0)));
        QVERIFY(!fromOleDate(qQNaN()).isValid());
    }

    void millisecondsFollowTheWallClock()
    {
        // 2024-03-31 lost an hour at 02:00: on the wall clock noon is still 12 h after midnight.
        QCOMPARE(oleMilliseconds(QDateTime(QDate(2024, 3, 31), QTime(12, 0))), 45382LL * 86400000 + 12 * 3600000);
        // Unlike the day number -1.25, this count is linear: one day back plus six hours is
        // -64800000.
        QCOMPARE(oleMilliseconds(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -86400000LL + 6 * 3600000);
        // The clock moves on between the calls, hence the tolerance of a second; an offset wrong
        // by one hour would miss by 3600000.
        const qint64 expected = oleMilliseconds(QDateTime::currentDateTime());
        QVERIFY2(qAbs(oleMillisecondsNow() - expected) < 1000, "the cached zone offset must match a full conversion");
        QVERIFY(qAbs(oleNow() * 86400000.0 - double(expected)) < 1000.0);
    }

    void rendersDateAndTimeInTheUsersFormats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("ole");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight has no time") << "it_IT" << 0.0 << "30/12/1899";
        QTest::newRow("negative date") << "it_IT" << -1.25 << "29/12/1899 06:00:00";
        QTest::newRow("afternoon") << "it_IT" << 45382.75 << "31/03/2024 18:00:00";
        QTest::newRow("American order, no zone") << "en_US" << 45382.75 << "3/31/2024 6:00:00 PM";
        QTest::newRow("German") << "de_DE" << 2.5 << "01.01.1900 12:00:00";
    }
    void rendersDateAndTimeInTheUsersFormats()
    {
        QFETCH(QString, locale);
        QFETCH(double, ole);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(oleDateToText(ole), text);
    }
};

QTEST_GUILESS_MAIN(TestOleDateTime)
#include "tst_oledatetime.moc"
