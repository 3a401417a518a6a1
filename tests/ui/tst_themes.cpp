// The window on the desktop's palette, light and dark, and the grid's one-line rows. The contrast
// figures are printed; QUILLON_SCREENSHOT_DIR=folder also saves the window as drawn.
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"
#include "ui/sqlhighlighter.h"
#include "ui/themecolours.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

using Style = ui::SqlHighlighter::Style;

// Pasted between single quotes in the INSERT of initTestCase(), so it must hold no quote of its
// own. The grid test also needs it wider than an 80-pixel column.
const QString longTitle = u"For Those About To Rock (We Salute You)"_qs;

// Gives the three colour groups the same colours, so a check reads the same value whether the
// window is active or not. Window, Button, AlternateBase and ToolTipBase share one colour, which
// the last check of followsTheDesktopWhenItTurnsDark() relies on.
QPalette makePalette(QColor window, QColor base, QColor text, QColor highlight, QColor placeholder)
{
    QPalette palette;
    // The factors are percentages: 130 makes the colour 30% brighter. A window that is already
    // near white, such as 246, would pass 255 and ends as plain white.
    const QColor light = window.lighter(130);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, light);
        palette.setColor(group, QPalette::Midlight, window.lighter(115));
        palette.setColor(group, QPalette::Mid, window.darker(130));
        palette.setColor(group, QPalette::Dark, window.darker(160));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return palette;
}

// Two common dark desktop themes, their placeholder text as faint as they draw it.
QPalette breezeDark()
{
    // The fourth number of the placeholder is its alpha. At 128 of 255 the text lies about halfway
    // to the base: red 239 over 35 shows as about 137.
    return makePalette(QColor(0x31, 0x36, 0x3b), QColor(0x23, 0x26, 0x29), QColor(0xef, 0xf0, 0xf1),
                       QColor(0x3d, 0xae, 0xe9), QColor(0xef, 0xf0, 0xf1, 128));
}

QPalette adwaitaDark()
{
    // Here the placeholder is both greyer and translucent: 145 at alpha 160 over a base of 45
    // shows as about 108.
    return makePalette(QColor(0x35, 0x35, 0x35), QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xec),
                       QColor(0x15, 0x53, 0x9e), QColor(0x91, 0x91, 0x91, 160));
}

QPalette adwaitaLight()
{
    // Alpha 110 over white turns the red 46 of the text into about 165, a light grey.
    return makePalette(QColor(0xf6, 0xf5, 0xf4), Qt::white, QColor(0x2e, 0x34, 0x36), QColor(0x35, 0x84, 0xe4),
                       QColor(0x2e, 0x34, 0x36, 110));
}

} // namespace

// Each test builds its own TFormQuillon and finds the widgets by object name, so renaming a widget
// in the form breaks the lookups here. The database file is made once and shared; the palette is
// global to the application and is put back after each test.
class ThemesTest : public QObject
{
    Q_OBJECT

private slots:
    // The palette is kept after setUpApplication(), so cleanup() goes back to the colours the
    // program starts with. The table is made by the sqlite3 command-line tool; if that cannot be
    // started, execute() returns a negative number and the comparison with 0 fails.
    void initTestCase()
    {
        ui::setUpApplication();
        m_desktop = QApplication::palette();
        QVERIFY(m_files.isValid());
        m_database = m_files.filePath(u"albums.sqlite"_qs);
        QCOMPARE(QProcess::execute(u"sqlite3"_qs, {m_database, u"CREATE TABLE albums(unit_price NUMERIC, title TEXT, "
                                                                "note TEXT); INSERT INTO albums VALUES (0.99, '"_qs
                                                                + longTitle + u"', NULL);"_qs}),
                 0);
    }

    // Qt Test runs init() and cleanup() around each data row too, not just around each test
    // function.
    void init() { m_settings.reset(); }
    // Runs after a failed check as well, so a dark palette cannot leak into the next test.
    void cleanup() { QApplication::setPalette(m_desktop); }

    void textsReadOnThePalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Breeze Dark") << breezeDark();
        QTest::newRow("Adwaita dark") << adwaitaDark();
        QTest::newRow("Adwaita light") << adwaitaLight();
        // Data functions run after initTestCase(), so m_desktop is already filled here.
        QTest::newRow("Qt's own") << m_desktop;
    }

    void textsReadOnThePalette()
    {
        QFETCH(QPalette, palette);
        // Set before the window is built, so this test covers the colours chosen at start-up; a
        // change while running is the next test's matter.
        QApplication::setPalette(palette);
        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        openAlbums(window);

        auto *highlighter = window.findChild<ui::SqlHighlighter *>(u"SynSQLSyn1"_qs);
        QVERIFY(highlighter);
        // The paper of the keyword style serves as the background for the ratios of all the styles
        // below.
        const QColor paper = highlighter->paper(int(Style::Keyword));
        QCOMPARE(paper, palette.color(QPalette::Base));
        const std::pair<const char *, Style> styles[] = {
            {"keyword", Style::Keyword}, {"string", Style::String},   {"comment", Style::Comment},
            {"number", Style::Number},   {"function", Style::Function}, {"quoted name", Style::QuotedIdentifier},
            {"plain text", Style::Default}};
        QStringList figures;
        // The figure is added to the list before it is checked, so a failure message names the
        // style and its ratio, and the styles that passed end up in the line printed at the end.
        for (const auto &[name, style] : styles) {
            const double ratio = ui::contrastRatio(highlighter->color(int(style)), paper);
            figures << u"%1 %2:1"_qs.arg(QString::fromLatin1(name)).arg(ratio, 0, 'f', 2);
            QVERIFY2(ratio >= 4.5, qPrintable(figures.last()));
        }

        auto *grid = window.findChild<QTableView *>(u"DBGrid"_qs);
        // Column 2 is the note, stored as NULL. Its text must be the marker and its colour must
        // stand out from the grid's own base, not from the editor's paper.
        const QModelIndex nullCell = grid->model()->index(0, 2);
        QCOMPARE(nullCell.data().toString(), u"(NULL)"_qs);
        const double nullRatio = ui::contrastRatio(nullCell.data(Qt::ForegroundRole).value<QColor>(),
                                                   grid->palette().color(QPalette::Base));
        figures << u"NULL marker %1:1"_qs.arg(nullRatio, 0, 'f', 2);
        QVERIFY2(nullRatio >= 4.5, qPrintable(figures.last()));

        // The log keeps its pale yellow with dark text whatever the desktop's colours.
        auto *log = window.findChild<QPlainTextEdit *>(u"MemoLog"_qs);
        QCOMPARE(log->palette().color(QPalette::Base), QColor(255, 251, 217));
        QCOMPARE(log->palette().color(QPalette::Text), QColor(Qt::black));
        qInfo().noquote() << QTest::currentDataTag() << "contrast:" << figures.join(u", "_qs);
        // Comes after the checks, each of which leaves the test on failure, so a palette that
        // fails saves no picture.
        saveScreenshot(window, QString::fromLatin1(QTest::currentDataTag()));
    }

    // Needs no database: the highlighter and the window's palette are enough to see whether the
    // change arrived.
    void followsTheDesktopWhenItTurnsDark()
    {
        QApplication::setPalette(adwaitaLight());
        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *highlighter = window.findChild<ui::SqlHighlighter *>(u"SynSQLSyn1"_qs);
        const QColor lightKeyword = highlighter->color(int(Style::Keyword));

        // The desktop turns dark while the program runs: the change comes through its event loop.
        QTimer::singleShot(0, [] {
            QApplication::setPalette(breezeDark());
            QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        });
        QCoreApplication::exec();
        // Retries for a few seconds, so restyling that is put off until later events still counts.
        QTRY_COMPARE(highlighter->paper(int(Style::Keyword)), breezeDark().color(QPalette::Base));
        // A new paper alone is not enough: the keyword colour has to change with it and be
        // readable on the dark base.
        QVERIFY(highlighter->color(int(Style::Keyword)) != lightKeyword);
        QVERIFY(ui::contrastRatio(highlighter->color(int(Style::Keyword)), breezeDark().color(QPalette::Base)) >= 4.5);
        // Window is compared with Button on purpose or not, the result is the same: makePalette()
        // gives both roles one colour.
        QCOMPARE(window.palette().color(QPalette::Window), breezeDark().color(QPalette::Button));
    }

    void gridShowsOneLinePerRow()
    {
        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        openAlbums(window);
        auto *grid = window.findChild<QTableView *>(u"DBGrid"_qs);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), longTitle);

        // A column far too narrow for the title and the value: still one line, cut at the right.
        grid->setColumnWidth(0, 40);
        grid->setColumnWidth(1, 80);
        QCoreApplication::processEvents();
        const QFontMetrics metrics = grid->fontMetrics();
        QVERIFY(!grid->wordWrap());
        QCOMPARE(grid->textElideMode(), Qt::ElideRight);
        QCOMPARE(grid->horizontalHeader()->textElideMode(), Qt::ElideRight);
        // One line fits and two do not: with a height and line spacing of 16, any row from 16 to
        // 31 pixels passes.
        QVERIFY2(grid->rowHeight(0) >= metrics.height() && grid->rowHeight(0) < 2 * metrics.lineSpacing(),
                 qPrintable(u"row height %1 for a line of %2"_qs.arg(grid->rowHeight(0)).arg(metrics.lineSpacing())));
        // The whole title and value in their tool tips.
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), u"unit_price"_qs);
        // visualRect() answers in viewport coordinates, which is why the event goes to the
        // viewport. Sending it directly spares the test a real mouse and the hover delay.
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QHelpEvent tip(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), longTitle);
        // A value that fits gets no tip.
        grid->setColumnWidth(1, metrics.horizontalAdvance(longTitle) + 40);
        QCoreApplication::processEvents();
        QToolTip::hideText();
        // The old rectangle still serves: column 1 grew to the right, so the centre of the narrow
        // cell lies inside the wide one.
        QHelpEvent fits(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid->viewport(), &fits);
        // Hiding a tip can take a moment, so the check retries and accepts either an empty text or
        // a tip no longer shown.
        QTRY_VERIFY(QToolTip::text().isEmpty() || !QToolTip::isVisible());
    }

private:
    // Brings the window to a query result in the order a user would: page, file name, connection,
    // statement, run. The tests address the result by position: 0 is unit_price, 1 is title and 2
    // is note.
    void openAlbums(TFormQuillon &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *pages = window.findChild<QTabWidget *>(u"PageControl1"_qs);
        pages->setCurrentWidget(window.findChild<QWidget *>(u"TabSheetSQLite"_qs));
        window.findChild<QLineEdit *>(u"edtSQLiteName"_qs)->setText(m_database);
        window.actConnectDBExecute();
        // The text has a comment, a string, a quoted name and a function call, so those styles
        // appear in the screenshot.
        window.findChild<QsciScintilla *>(u"memoSQL"_qs)
            ->setText(u"-- the albums\nSELECT unit_price, title, note, 'x' AS \"quoted\", upper(title)\nFROM albums"_qs);
        window.actOpenSQLExecute();
        auto *grid = window.findChild<QTableView *>(u"DBGrid"_qs);
        // The rows may come after actOpenSQLExecute() returns, so this waits for the table's
        // single row before a test reads cells.
        QTRY_COMPARE(grid->model()->rowCount(), 1);
    }

    static void saveScreenshot(QWidget &window, const QString &name)
    {
        // With the variable unset or empty the tests leave no pictures behind.
        const QString folder = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Lets pending layout and repaint events run before the window is grabbed.
        QCoreApplication::processEvents();
        QString file = name;
        // The data tag becomes the file name: "Breeze Dark" is saved as Breeze-Dark.png.
        file.replace(u' ', u'-');
        window.grab().save(folder + u'/' + file + u".png"_qs);
    }

    IsolatedSettings m_settings;
    QPalette m_desktop;
    // Holds the database file and is deleted with the test object, after the last test.
    QTemporaryDir m_files;
    QString m_database;
};

// Creates a full QApplication, which the widgets and the palette calls need.
QTEST_MAIN(ThemesTest)
#include "tst_themes.moc"
