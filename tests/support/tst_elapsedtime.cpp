/*
 * Checks the text TempoImpiegato builds from a caption and a start time, with times given as days
 * since 30/12/1899. A replaceable clock fixes "now", so each elapsed time is exact and repeatable.
 * The default locale and the installed translators decide the language; both are process-wide, so
 * init sets Italian before each test and cleanup removes whatever a test installed.
 */
#include "support/elapsedtime.h"
#include "support/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QTranslator>

using namespace support;

namespace {

const QString Caption = u"Tempo impiegato: "_qs;
constexpr double MillisecondsPerDay = 86400000.0;

// Answers from a fixed table, as a translator's catalogue would.
class TableTranslator : public QTranslator
{
public:
    explicit TableTranslator(QHash<QString, QString> table) : m_table(std::move(table)) {}
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // A text not in the table gives a null string, on which Qt falls back to the source text.
        return m_table.value(QString::fromUtf8(sourceText));
    }
    // The base class has loaded no file and would call itself empty.
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> m_table;
};

void removeInstalledTranslators()
{
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace

class TestElapsedTime : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    // Runs after each test and each data row, even a failed one, so a fixed clock or a translator
    // never reaches the next.
    void cleanup()
    {
        setElapsedTimeClock({});
        removeInstalledTranslators();
        QLocale::setDefault(QLocale::c());
    }

    void writesUnitsFromTheFirstNonZeroOne_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("elapsedMs");
        QTest::addColumn<QString>("text");
        const double start = 45301.25;
        QTest::newRow("no time") << Caption << start << 0.0 << "Tempo impiegato: zero";
        QTest::newRow("milliseconds only") << Caption << start << 250.0 << "Tempo impiegato: 250ms ";
        QTest::newRow("seconds") << Caption << start << 1500.0 << "Tempo impiegato: 01s 500ms ";
        // 123004 ms is 2 minutes, 3 seconds and 4 ms. Hours are left out as leading zeros, and
        // milliseconds are padded to three digits.
        QTest::newRow("zeros after the first unit") << Caption << start << 123004.0 << "Tempo impiegato: 02m 03s 004ms ";
        QTest::newRow("one hour exactly") << Caption << start << 3600000.0 << "Tempo impiegato: 01h 00m 00s 000ms ";
        QTest::newRow("day and two hours") << Caption << start << 26 * 3600000.0 << "Tempo impiegato: 1gg 02h 00m 00s 000ms ";
        QTest::newRow("whole day") << Caption << start << MillisecondsPerDay << "Tempo impiegato: 1gg 00h 00m 00s 000ms ";
        QTest::newRow("start 12 h ahead") << Caption << start << -12 * 3600000.0 << "Tempo impiegato: 12h 00m 00s 000ms ";
        // -1.5 days splits into -1 whole day and half a day: only the day count carries a sign,
        // which is why the 12 hours ahead in the row above look like plain 12 hours.
        QTest::newRow("start 36 h ahead") << Caption << start << -36 * 3600000.0 << "Tempo impiegato: -1gg 12h 00m 00s 000ms ";
        QTest::newRow("caption gets a space") << "Tempo:" << start << 250.0 << "Tempo: 250ms ";
        QTest::newRow("empty caption stays empty") << "" << start << 1500.0 << "01s 500ms ";
        QTest::newRow("start just after the epoch") << Caption << 0.5 << MillisecondsPerDay << "Tempo impiegato: 1gg 00h 00m 00s 000ms ";
        QTest::newRow("start at the epoch") << Caption << 0.0 << 45000.5 * MillisecondsPerDay
            << "Tempo impiegato: 45000gg 12h 00m 00s 000ms    (ora di inizio \"30/12/1899\" probabilmente errata!)";
        // Day -1 with a fraction of .25 is 29/12/1899 at 06:00. A start at or before the epoch
        // brings the warning, while 0.5 above doesn't; the time of day is left out at midnight.
        QTest::newRow("start before the epoch") << Caption << -1.25 << 2.25 * MillisecondsPerDay
            << "Tempo impiegato: 2gg 06h 00m 00s 000ms    (ora di inizio \"29/12/1899 06:00:00\" probabilmente errata!)";
    }
    void writesUnitsFromTheFirstNonZeroOne()
    {
        QFETCH(QString, prefix);
        QFETCH(double, start);
        QFETCH(double, elapsedMs);
        QFETCH(QString, text);
        // Near 45301 a double steps by less than a microsecond, far finer than the milliseconds
        // the text shows.
        const double now = start + elapsedMs / MillisecondsPerDay;
        setElapsedTimeClock([now] { return now; });
        QCOMPARE(TempoImpiegato(prefix, start), text);
    }

    void readsTheRealClockByDefault()
    {
        const QString text = TempoImpiegato(Caption, 0.0);
        // Day counts from 40000 to 49999 run from 2009 into 2036, so a leading 4 shows that the
        // real date was read.
        QVERIFY2(text.startsWith(u"Tempo impiegato: 4"_qs) && text.contains(u"gg "_qs), qPrintable(text));
    }

    void shippedEnglishCatalogueTranslatesWordsAndWarning()
    {
        QVERIFY(!installTranslations(*QCoreApplication::instance()));  // Italian: the literals stand

        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(installTranslations(*QCoreApplication::instance()));
        setElapsedTimeClock([] { return 45000.5 + 26 * 3600000.0 / MillisecondsPerDay; });
        QCOMPARE(TempoImpiegato(Caption, 45000.5), u"Time taken: 1d 02h 00m 00s 000ms "_qs);
        // A clock at 1.25 and a start of 0 give one day and six hours, and the zero start also
        // brings the translated warning.
        setElapsedTimeClock([] { return 1.25; });
        QCOMPARE(TempoImpiegato(Caption, 0.0),
                 u"Time taken: 1d 06h 00m 00s 000ms    (start time \"30/12/1899\" is probably wrong!)"_qs);
    }

    void survivesFaultyTranslations()
    {
        auto *translator = new TableTranslator({
            {u"s | secondi per TempoImpiegato"_qs, u"sec"_qs},  // the bar and note were dropped
            {u"ms | millisecondi per TempoImpiegato"_qs, u"msec | milliseconds"_qs},
            {u"(ora di inizio \"%s\" probabilmente errata!)"_qs, u"(bad start %d \"%s\")"_qs},
        });
        // The application becomes the owner, which is how cleanup finds the translator to remove
        // and delete it.
        translator->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator);
        setElapsedTimeClock([] { return 1500.0 / MillisecondsPerDay; });
        // The seconds unit has lost its bar and is written as nothing, so "01" runs straight into
        // "500msec". In the warning the unexpected %d stays as it is and the place of %s holds a
        // single space.
        QCOMPARE(TempoImpiegato(Caption, 0.0), u"Tempo impiegato: 01500msec    (bad start %d \" \")"_qs);
    }
};

QTEST_GUILESS_MAIN(TestElapsedTime)
#include "tst_elapsedtime.moc"
