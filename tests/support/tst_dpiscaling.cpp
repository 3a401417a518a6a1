/*
 * Checks the scaling arithmetic and which screen's density it uses. The first tests feed plain
 * numbers to MulDiv and ScaleForDpi; the later ones put a focused window on each of three
 * simulated screens, or on none, and compare CurrentDotsPerInch and the scaled size. Those depend
 * on main, which has to describe the screens to Qt before the application object exists.
 */
#include "support/dpiscaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

using namespace support;

// Three offscreen screens side by side (Qt adds them in name order, so "a-plain" is the primary). Qt rounds each screen's scale to a whole device pixel ratio
// (Round policy) and leaves the rest in the logical density: "plain" 96 dpi, "residual" 120 dpi
// (ratio 1, density 120), "doubled" 192 dpi (ratio 2, density 96 again).
static const char ScreensJson[] = R"({"screens": [
  {"name": "a-plain", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
  {"name": "b-residual", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 120},
  {"name": "c-doubled", "x": 1600, "y": 0, "width": 800, "height": 600, "logicalDpi": 192}
]})";

class TestDpiScaling : public QObject
{
    Q_OBJECT
private slots:
    void mulDivRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("result");
        QTest::newRow("exact") << 18 << 144 << 96 << 27;
        // 18 * 120 / 96 is 22.5, which becomes 23; the same half with a negative sign goes to -23,
        // not -22.
        QTest::newRow("half up") << 18 << 120 << 96 << 23;
        QTest::newRow("below half") << 10 << 1 << 3 << 3;
        QTest::newRow("above half") << 20 << 1 << 3 << 7;
        QTest::newRow("negative half away from zero") << -18 << 120 << 96 << -23;
        QTest::newRow("negative denominator") << 18 << 120 << -96 << -23;
        // The product, 6000000000, doesn't fit an int, so it has to be formed in a wider type
        // although the result fits.
        QTest::newRow("product beyond 32 bits") << 2000000000 << 3 << 4 << 1500000000;
        QTest::newRow("division by zero") << 5 << 1 << 0 << -1;
        // 4000000000 is above the int limit of 2147483647. Like division by zero it gives -1,
        // which a caller can't tell from a true result of -1.
        QTest::newRow("result beyond 32 bits") << 2000000000 << 2 << 1 << -1;
    }
    void mulDivRoundsHalvesAwayFromZero()
    {
        QFETCH(int, number);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, result);
        QCOMPARE(MulDiv(number, numerator, denominator), result);
    }

    void scalesFromTheDesignDensity_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("scaled");
        QTest::newRow("96") << 96 << 18;
        QTest::newRow("144") << 144 << 27;
        QTest::newRow("120 rounds 22.5 up") << 120 << 23;
        // 18 * 72 / 96 is 13.5, so halves go up when shrinking too.
        QTest::newRow("72") << 72 << 14;
    }
    void scalesFromTheDesignDensity()
    {
        QFETCH(int, dpi);
        QFETCH(int, scaled);
        QCOMPARE(ScaleForDpi(18, dpi), scaled);
    }

    void followsTheFocusWindowsScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("scaled");
        QTest::newRow("plain") << "a-plain" << 96 << 18;
        QTest::newRow("residual density applied") << "b-residual" << 120 << 23;
        QTest::newRow("ratio never applied twice") << "c-doubled" << 96 << 18;
    }
    void followsTheFocusWindowsScreen()
    {
        QFETCH(QString, screen);
        QFETCH(int, dpi);
        QFETCH(int, scaled);
        QScreen *target = nullptr;
        for (QScreen *candidate : QGuiApplication::screens()) {
            if (candidate->name() == screen)
                target = candidate;
        }
        QVERIFY2(target, "the offscreen configuration was not applied");
        QCOMPARE(QGuiApplication::primaryScreen()->name(), u"a-plain"_qs);
        QWindow window(target);
        // Placed 10 pixels inside the target screen's corner, so the window lies wholly on that
        // screen.
        window.setGeometry(QRect(target->geometry().topLeft() + QPoint(10, 10), QSize(200, 100)));
        window.show();
        window.requestActivate();
        // Activation arrives through the event loop; until then there is no focus window to
        // follow.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QGuiApplication::focusWindow(), &window);
        QCOMPARE(CurrentDotsPerInch(), dpi);
        QCOMPARE(ScaleForDpi(18), scaled);
        window.close();
    }

    void primaryScreenWithoutAFocusWindow()
    {
        // Retries because the window closed by the previous test may lose focus only after more
        // events are handled.
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        QCOMPARE(CurrentDotsPerInch(), 96);
        QCOMPARE(ScaleForDpi(18), 18);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryFile config;
    if (!config.open() || config.write(ScreensJson) < 0)
        return 2;
    // Closing flushes the text to disk. The file itself stays until config is destroyed, which
    // happens after the application, declared later, is gone.
    config.close();
    // QGuiApplication picks its platform and screens while it is constructed, so both variables
    // must be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
    QGuiApplication app(argc, argv);
    TestDpiScaling test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dpiscaling.moc"
