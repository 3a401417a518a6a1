/*
 * Checks rules of the main window at two levels. The log line format, the idle decision and the
 * action states are called as plain functions over tables of rows; log clearing, message breaks
 * and panel heights are checked on a real TFormQuillon whose child widgets are found by object
 * name. Each run starts from a fresh settings folder, so a height stored by one row cannot reach
 * the next. Two tests change the process-wide default locale, which is put back after each run.
 */
#include "tests/testlib/windowfixture.h"
#include "ui/bottomalignedlayout.h"
#include "ui/formquillon.h"
#include "logic/actionstates.h"
#include "logic/idleenabling.h"
#include "logic/logline.h"

#include <QPlainTextEdit>
#include <QTest>

// What the window does when it is shown and while it runs: the activity log, the first-show
// steps, the repair of the panel heights and the idle-time enabling of the result actions.
class WindowFrameTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every data row, not just once per test function.
    void init();
    void cleanup();

    void logLine_data();
    void logLine();
    void showLogsOneInizioLine();
    void multiLineMessageKeepsItsBreaks();
    void bottomPanelRepair_data();
    void bottomPanelRepair();
    void logHeightRepair_data();
    void logHeightRepair();
    void idleDecision_data();
    void idleDecision();
    void actionStates_data();
    void actionStates();

private:
    IsolatedSettings m_settings;
};

void WindowFrameTest::init()
{
    // Must come before a window is built or open() is called, as both should find the new folder.
    m_settings.reset();
}

void WindowFrameTest::cleanup()
{
    // Done here rather than at the end of the tests: a failing QCOMPARE returns early, but
    // cleanup() still runs.
    QLocale::setDefault(QLocale::system());
}

void WindowFrameTest::logLine_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QTest::newRow("Italian, the documented example")
        << italian << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "Inizio" << "05-mar 14:07:09 Inizio";
    // The 999 milliseconds are dropped, not rounded up to 00:00:01.
    QTest::newRow("Italian, midnight in December")
        << italian << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0, 999)) << "x" << "31-dic 00:00:00 x";
    // Three spaces follow the time: the separator and the message's own two.
    QTest::newRow("Italian, message kept as is")
        << italian << QDateTime(QDate(2024, 8, 1), QTime(23, 59, 59)) << "  Sql aperto.  " << "01-ago 23:59:59   Sql aperto.  ";
    // An empty message still leaves the separator, so the expected text ends in a space.
    QTest::newRow("English, afternoon in 24 hours")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << QDateTime(QDate(2024, 1, 9), QTime(13, 5, 0)) << ""
        << "09-Jan 13:05:00 ";
}

void WindowFrameTest::logLine()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(ui::logic::logLine(moment, locale, message), expected);
}

void WindowFrameTest::showLogsOneInizioLine()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    TFormQuillon window;
    // The clock is fixed before show(), because the first show writes the line that carries the
    // time.
    window.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    auto *log = window.findChild<QPlainTextEdit *>("MemoLog");
    log->setPlainText("design text\nthat the first show clears");
    QVERIFY(!window.tastiAbilitati());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(log->toPlainText(), QStringLiteral("05-mar 14:07:09 Inizio"));
    QVERIFY(window.tastiAbilitati());

    // Hiding and showing again is not a first show: nothing is cleared or logged.
    window.hide();
    window.show();
    QCOMPARE(log->toPlainText(), QStringLiteral("05-mar 14:07:09 Inizio"));
}

void WindowFrameTest::multiLineMessageKeepsItsBreaks()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    TFormQuillon window;
    window.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    auto *log = window.findChild<QPlainTextEdit *>("MemoLog");
    window.AddToLog("first");
    window.AddToLog("ERROR: syntax error\nLINE 1: selec 1");
    // Each AddToLog call gets one time stamp, so the second line of the error starts without one.
    // The window is never shown here: logging does not depend on the first show.
    QCOMPARE(log->toPlainText(),
             QStringLiteral("05-mar 14:07:09 first\n05-mar 14:07:09 ERROR: syntax error\nLINE 1: selec 1"));
}

// The reserve above the bottom panel is 18 pixels at the test's density of 96 dots per inch.
void WindowFrameTest::bottomPanelRepair_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    // Central widget height that the rows are derived from. With 18 pixels in reserve, a stored
    // 472 is kept; 473 is too tall and becomes 490 / 2 = 245, as does 790.
    const int client = 490;
    QTest::newRow("design height") << 205 << 205;
    QTest::newRow("leaves exactly the reserve") << client - 18 << client - 18;
    QTest::newRow("one pixel into the reserve") << client - 17 << client / 2;
    QTest::newRow("taller than the window") << client + 300 << client / 2;
}

void WindowFrameTest::bottomPanelRepair()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    // The temporary QSettings is destroyed at the end of this statement, which writes the value
    // out before the window is built.
    m_settings.open()->setValue("FormQuillon/pnlSotto.Height", QString::number(stored));
    TFormQuillon window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Guards the table: with another height the limit of 472 would not hold, and the failure shows
    // here first.
    QCOMPARE(window.centralWidget()->height(), 490);
    auto *bottom = window.findChild<QWidget *>("pnlSotto");
    QCOMPARE(ui::panelHeight(bottom), expected);
    QCOMPARE(bottom->height(), expected);
}

void WindowFrameTest::logHeightRepair_data()
{
    // Pixels by which the log is lower than its container of 163. At 5 the log keeps its 158; at 4
    // its 159 is replaced by 163 / 2, which integer division makes 81.
    QTest::addColumn<int>("shortOfContainer");
    QTest::addColumn<bool>("repaired");
    QTest::newRow("exactly 5 pixels shorter") << 5 << false;
    QTest::newRow("4 pixels shorter") << 4 << true;
    QTest::newRow("as tall as its container") << 0 << true;
    QTest::newRow("well inside") << 60 << false;
}

void WindowFrameTest::logHeightRepair()
{
    QFETCH(int, shortOfContainer);
    QFETCH(bool, repaired);
    TFormQuillon window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *log = window.findChild<QWidget *>("MemoLog");
    const int container = window.findChild<QWidget *>("pnlGrigliaeLog")->height();
    QCOMPARE(container, 205 - 42);

    // Set after the first show, so the direct FormShow() call below has a bad height to repair.
    // The height is read right after it, without waiting for events.
    ui::setPanelHeight(log, container - shortOfContainer);
    window.FormShow();
    QCOMPARE(log->height(), repaired ? container / 2 : container - shortOfContainer);
}

void WindowFrameTest::idleDecision_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<int>("expected"); // -1: left as it is
    QTest::newRow("nothing bound, open flag ignored") << false << true << true << -1;
    QTest::newRow("nothing bound, gate closed") << false << false << false << -1;
    QTest::newRow("bound and open") << true << true << true << 1;
    QTest::newRow("bound and closed") << true << false << true << 0;
    // A closed gate disables the actions even with the result open, but only when something is
    // bound; otherwise the answer stays empty.
    QTest::newRow("open while Count runs") << true << true << false << 0;
    QTest::newRow("closed while Count runs") << true << false << false << 0;
}

void WindowFrameTest::idleDecision()
{
    QFETCH(bool, bound);
    QFETCH(bool, open);
    QFETCH(bool, gate);
    QFETCH(int, expected);
    const std::optional<bool> decided = ui::logic::resultActionsEnabled(bound, open, gate);
    // Folds the optional into one int, so "no decision" (-1) cannot pass for "disable" (0).
    QCOMPARE(decided.has_value() ? int(*decided) : -1, expected);
}

void WindowFrameTest::actionStates_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("resultActions");
    QTest::addColumn<int>("copy"); // a logic::CopyPhase
    // Connect, Disconnect, the catalogue three, Close, Save result, Copy: 1 enabled.
    QTest::addColumn<QString>("expected");
    using logic::CopyPhase;
    QTest::newRow("at start") << false << false << int(CopyPhase::None) << "100000";
    QTest::newRow("connected, nothing to show") << true << false << int(CopyPhase::None) << "011000";
    QTest::newRow("connected, result open") << true << true << int(CopyPhase::None) << "011111";
    // Close, Save result and Copy follow the result, not the connection: 100111 has Connect on
    // beside all three.
    QTest::newRow("result kept after a disconnect") << false << true << int(CopyPhase::None) << "100111";
    QTest::newRow("copy running") << true << true << int(CopyPhase::Running) << "011110";
    // The ended phase keeps Copy on although the result actions are off, the reverse of the
    // running phase, which turns off Copy alone.
    QTest::newRow("copy ended while the keys are held") << true << false << int(CopyPhase::Ended) << "011001";
}

void WindowFrameTest::actionStates()
{
    QFETCH(bool, connected);
    QFETCH(bool, resultActions);
    QFETCH(int, copy);
    QFETCH(QString, expected);
    // Filled by position: swapping the two bools would still compile.
    const logic::ActionStates states =
        logic::actionStates({connected, resultActions, logic::CopyPhase(copy)});
    QString shown;
    // This order has to match the digits of the expected strings; the catalogue three share one
    // flag and so one digit.
    for (bool enabled : {states.connect, states.disconnect, states.catalogue, states.closeResult, states.saveResult, states.copy})
        shown += enabled ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shown, expected);
}

// Creates the QApplication that the widgets need before the tests run.
QTEST_MAIN(WindowFrameTest)
#include "tst_windowframe.moc"
