/*
 * Exercises TAntiStressCpu without real waiting: a hand-set clock and a recording sleep function
 * are installed in its place, so a test moves the time, calls Sleep and looks at what was
 * recorded. These hooks are process-wide, so each test that needs them builds FakeTime first and
 * its throttle afterwards, because the interval starts to run when the throttle is created. The
 * session test needs no clock; it rewrites environment variables under a guard that puts them
 * back.
 */
#include "support/antistresscpu.h"

#include <QTest>

#include <memory>

using support::TAntiStressCpu;

namespace {

// A hand-set wall clock; every pause is recorded and, like a real one, moves the clock on.
struct FakeTime
{
    // Static, so that the captureless lambdas below and the test bodies can reach them without an
    // object.
    static inline qint64 now = 0;
    static inline QList<quint32> pauses;
    // The recorded pauses outlive each FakeTime because they are static, so they are cleared here
    // or one test would count another's.
    FakeTime(qint64 start)
    {
        now = start;
        pauses.clear();
        TAntiStressCpu::SetClock([] { return now; });
        TAntiStressCpu::SetSleepFunction([](quint32 ms) {
            pauses.append(ms);
            // Without this step "quick succession" would fail: the pause at 600 ends at 612, and
            // the advances 0, 1, 500, 86 and 1 then reach exactly 1200.
            now += ms;
        });
    }
    ~FakeTime()
    {
        TAntiStressCpu::SetClock({});
        TAntiStressCpu::SetSleepFunction({});
    }
};

// Mid-2024 in milliseconds since 1899-12-30, the clock's real range.
constexpr qint64 T0 = 45473LL * 86400000;

// Hides the four session variables for its lifetime, so the result doesn't depend on the machine
// that runs the test.
struct EnvironmentGuard
{
    QByteArray names[4] = {"SSH_CONNECTION", "SSH_CLIENT", "DISPLAY", "WAYLAND_DISPLAY"};
    QByteArray saved[4];
    // Tells a variable that was unset from one set to an empty value; qgetenv gives an empty array
    // for both.
    bool had[4];
    EnvironmentGuard()
    {
        for (int i = 0; i < 4; ++i) {
            had[i] = qEnvironmentVariableIsSet(names[i].constData());
            saved[i] = qgetenv(names[i].constData());
            qunsetenv(names[i].constData());
        }
    }
    ~EnvironmentGuard()
    {
        for (int i = 0; i < 4; ++i) {
            if (had[i])
                qputenv(names[i].constData(), saved[i]);
            else
                qunsetenv(names[i].constData());
        }
    }
};

} // namespace

class TestAntiStressCpu : public QObject
{
    Q_OBJECT
private slots:
    // Each step: advance the clock by `advance` ms, call Sleep(12), expect a pause or not.
    void pausesAtMostOncePerInterval_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QList<qint64>>("advances");
        QTest::addColumn<QList<bool>>("paused");
        // The calls fall at 0, 300, 599 and 600 ms after creation: a pause is due at exactly the
        // interval, not one millisecond later.
        QTest::newRow("no pause before a full interval since creation")
            << qint64(600) << QList<qint64>{0, 300, 299, 1} << QList<bool>{false, false, false, true};
        QTest::newRow("a quiet period pauses at once")
            << qint64(600) << QList<qint64>{10000} << QList<bool>{true};
        // The 12 ms pause counts into the interval: the next one is due 600 ms after it started.
        QTest::newRow("quick succession")
            << qint64(600) << QList<qint64>{600, 0, 1, 500, 86, 1, 0}
            << QList<bool>{true, false, false, false, false, true, false};
        QTest::newRow("interval 0 pauses every time")
            << qint64(0) << QList<qint64>{0, 0, 0} << QList<bool>{true, true, true};
        // After the pause at 600 the clock stands at 612. It goes back an hour, then forward to
        // 1199, still too early, and the last millisecond reaches 1200.
        QTest::newRow("clock set back an hour waits for the old due time")
            << qint64(600) << QList<qint64>{600, -3600000, 3600000 + 600 - 12 - 1, 1} << QList<bool>{true, false, false, true};
        QTest::newRow("clock set forward pauses")
            << qint64(600) << QList<qint64>{600, 3600000} << QList<bool>{true, true};
    }
    void pausesAtMostOncePerInterval()
    {
        QFETCH(qint64, interval);
        QFETCH(QList<qint64>, advances);
        QFETCH(QList<bool>, paused);
        FakeTime time(T0);
        TAntiStressCpu throttle(interval);
        for (int i = 0; i < advances.size(); ++i) {
            // The advance comes before the call, so it measures the time from the end of the
            // previous step, including any pause made there.
            FakeTime::now += advances[i];
            const auto before = FakeTime::pauses.size();
            throttle.Sleep(12);
            // A pause shows only as growth of the list; the message gives the index of the failing
            // step.
            QVERIFY2((FakeTime::pauses.size() > before) == paused[i], qPrintable(QString::number(i)));
        }
        for (quint32 pause : std::as_const(FakeTime::pauses))
            QCOMPARE(pause, 12u);
    }

    // An export calls once per value, millions of times a second: the clock is read seldom, and
    // the pause still comes within a bounded number of calls after it is due, once.
    void denseCallsReadTheClockSeldomYetPauseWhenDue()
    {
        FakeTime time(T0);
        int readings = 0;
        // The lambda refers to a local variable, so it must not stay installed after this test;
        // FakeTime's destructor replaces it.
        TAntiStressCpu::SetClock([&readings] {
            ++readings;
            return FakeTime::now;
        });
        TAntiStressCpu throttle(600);
        // Readings made by the constructor don't count against the limit.
        readings = 0;
        for (int i = 0; i < 100000; ++i)
            throttle.Sleep(12);
        // With the clock standing still no pause is due, and 100000 calls may cost fewer than 1000
        // readings.
        QVERIFY2(readings < 1000, qPrintable(QString::number(readings)));
        QVERIFY(FakeTime::pauses.isEmpty());

        FakeTime::now += 600;
        int calls = 0;
        // The call limit ends the loop even if the pause never comes.
        while (FakeTime::pauses.isEmpty() && calls < 100000) {
            throttle.Sleep(12);
            ++calls;
        }
        QCOMPARE(FakeTime::pauses.size(), 1);
        QVERIFY2(calls <= 1024, qPrintable(QString::number(calls)));
        // The clock now stands 12 ms after the pause began, 588 ms short of the next one, so these
        // calls must add nothing.
        for (int i = 0; i < 100000; ++i)
            throttle.Sleep(12);
        QCOMPARE(FakeTime::pauses.size(), 1);
    }

    void pauseIsHandedOverAsItsLow32Bits()
    {
        FakeTime time(T0);
        TAntiStressCpu throttle(0);
        // 4294967308 keeps only 12 in its low 32 bits. The next call shows that a length of 0
        // still reaches the sleep function.
        throttle.Sleep((qint64(1) << 32) + 12);
        throttle.Sleep(0);
        QCOMPARE(FakeTime::pauses, (QList<quint32>{12, 0}));
    }

    void sharesOneInstanceUntilItIsDestroyed()
    {
        FakeTime time(T0);
        // Creates the shared instance, which requires that no earlier test left one alive; the
        // last line of this test deletes it for the same reason.
        TAntiStressCpu *first = TAntiStressCpu::GetInstance(600);
        FakeTime::now += 700;
        QCOMPARE(TAntiStressCpu::GetInstance(100), first);
        QCOMPARE(first->IntervalMilliseconds(), 600);
        first->Sleep(12);  // the second GetInstance kept the creation time: 700 ms have passed
        QCOMPARE(FakeTime::pauses.size(), 1);

        // The caller deletes the shared instance directly, and the next GetInstance must then
        // build a new one with its own interval.
        delete first;
        TAntiStressCpu *second = TAntiStressCpu::GetInstance(100);
        QCOMPARE(second->IntervalMilliseconds(), 100);
        second->Sleep(12);  // fresh last pause time: not due yet
        QCOMPARE(FakeTime::pauses.size(), 1);

        // An instance of one's own is never shared, and destroying it leaves the shared one alone.
        delete new TAntiStressCpu(5);
        QCOMPARE(TAntiStressCpu::GetInstance(5), second);
        delete second;
    }

    // A remote session halves the interval and a missing display quarters it, with fractions
    // dropped: 600 becomes 75 when both apply, and a second call makes 75 into 9.
    void adaptsToRemoteOrBatchSessions_data()
    {
        QTest::addColumn<QByteArray>("remoteVariable");
        QTest::addColumn<QByteArray>("displayVariable");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("adapted");
        QTest::addColumn<qint64>("adaptedTwice");
        QTest::newRow("local desktop") << QByteArray() << QByteArray("DISPLAY") << qint64(600) << qint64(600) << qint64(600);
        QTest::newRow("Wayland desktop") << QByteArray() << QByteArray("WAYLAND_DISPLAY") << qint64(600) << qint64(600) << qint64(600);
        QTest::newRow("remote, visible") << QByteArray("SSH_CONNECTION") << QByteArray("DISPLAY") << qint64(600) << qint64(300) << qint64(150);
        QTest::newRow("remote, odd interval") << QByteArray("SSH_CLIENT") << QByteArray("DISPLAY") << qint64(601) << qint64(300) << qint64(150);
        QTest::newRow("batch, no display") << QByteArray() << QByteArray() << qint64(600) << qint64(150) << qint64(37);
        QTest::newRow("remote batch") << QByteArray("SSH_CONNECTION") << QByteArray() << qint64(600) << qint64(75) << qint64(9);
    }
    void adaptsToRemoteOrBatchSessions()
    {
        QFETCH(QByteArray, remoteVariable);
        QFETCH(QByteArray, displayVariable);
        QFETCH(qint64, interval);
        QFETCH(qint64, adapted);
        QFETCH(qint64, adaptedTwice);
        // Built before any variable is set; its destructor restores the environment even when a
        // failed comparison leaves the function early.
        EnvironmentGuard environment;
        if (!remoteVariable.isEmpty())
            qputenv(remoteVariable.constData(), "10.0.0.2 50000 10.0.0.1 22");
        if (!displayVariable.isEmpty())
            qputenv(displayVariable.constData(), ":0");
        TAntiStressCpu throttle(interval);
        throttle.AdaptToRemoteSessionOrBatch();
        QCOMPARE(throttle.IntervalMilliseconds(), adapted);
        throttle.AdaptToRemoteSessionOrBatch();  // nothing remembers the first call
        QCOMPARE(throttle.IntervalMilliseconds(), adaptedTwice);
    }
};

QTEST_GUILESS_MAIN(TestAntiStressCpu)
#include "tst_antistresscpu.moc"
