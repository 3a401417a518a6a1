/*
 * Runs the main window against a private settings store and checks what survives from one window
 * to the next. A typical test shows a window, changes widgets through writePath, closes it, then
 * edits or inspects the stored values and opens a second window to read them back with readPath.
 * Showing comes before reading or writing because a window restores its state when shown, and one
 * that was not shown must not save. Two tests call the logic functions directly with plain values.
 * The settings store is the one member shared by the tests, so it is reset before every test and
 * data row.
 */
#include "tests/testlib/windowfixture.h"
#include "ui/bottomalignedlayout.h"
#include "ui/formquillon.h"
#include "logic/storedvalues.h"
#include "ui/windowplacement.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

// The window state kept between runs: what is stored, under which keys, what comes back, and what
// happens when the stored file is damaged.
class StoredStateTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void storedBoolWords_data();
    void storedBoolWords();
    void roundTrip();
    void damagedFileStartsWithDesignValues_data();
    void damagedFileStartsWithDesignValues();
    void garbageValuesGiveDesignValues_data();
    void garbageValuesGiveDesignValues();
    void placementComesBackOnlyAtTheSameDensity();
    void storedPlacementIsPutOnTheScreen_data();
    void storedPlacementIsPutOnTheScreen();
    void placementAcrossTwoScreens_data();
    void placementAcrossTwoScreens();
    void firstStartOpensTheDefaultSQLiteDatabase();
    void destroyedWindowSavesOnceShown();

private:
    IsolatedSettings m_settings;
};

namespace {

// The value of a designer path as the tests see it, in the stored form.
QString readPath(TFormQuillon &window, const QString &path)
{
    // A path splits at its first dot: "edtPGServer.Text" gives the object name "edtPGServer" and
    // the property "Text". The path must name an existing widget of the type its property implies,
    // since the lookups and casts below are used without a null check.
    const QString name = path.section('.', 0, 0);
    const QString property = path.section('.', 1);
    QObject *object = window.findChild<QObject *>(name);
    // The page is identified by its object name rather than its index, so the stored form does not
    // depend on the order of the tabs.
    if (property == "ActivePage")
        return window.findChild<QTabWidget *>(name)->currentWidget()->objectName();
    if (property == "Height")
        return QString::number(ui::panelHeight(qobject_cast<QWidget *>(object)));
    if (property == "Checked")
        return qobject_cast<QCheckBox *>(object)->isChecked() ? "TRUE" : "FALSE";
    if (property == "Lines")
        return qobject_cast<QsciScintilla *>(object)->text();
    // "Text" serves both combo boxes and line edits, so the widget's type decides here and not the
    // property name.
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return combo->currentText();
    return qobject_cast<QLineEdit *>(object)->text();
}

// The inverse of readPath: it takes the same paths and the same text forms, so a value written
// here can be compared directly with what readPath returns later. The two branch lists have to be
// kept in step.
void writePath(TFormQuillon &window, const QString &path, const QString &value)
{
    const QString name = path.section('.', 0, 0);
    const QString property = path.section('.', 1);
    QObject *object = window.findChild<QObject *>(name);
    if (property == "ActivePage")
        window.findChild<QTabWidget *>(name)->setCurrentWidget(window.findChild<QWidget *>(value));
    else if (property == "Height")
        ui::setPanelHeight(qobject_cast<QWidget *>(object), value.toInt());
    else if (property == "Checked")
        qobject_cast<QCheckBox *>(object)->setChecked(value == "TRUE");
    else if (property == "Lines")
        qobject_cast<QsciScintilla *>(object)->setText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(object))
        combo->setEditText(value);
    else
        qobject_cast<QLineEdit *>(object)->setText(value);
}

void showAndWait(TFormQuillon &window)
{
    // Showing is what makes the window restore its stored state, so values written before this
    // call could be replaced by it. On failure QVERIFY returns from this helper alone: the test is
    // marked as failed, but its remaining lines still run.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

QStringList logLines(TFormQuillon &window)
{
    // A log holding just the start line gives a list of size 1, which is how the tests check that
    // no problem was reported. Splitting empty text also yields one entry, an empty one.
    return window.findChild<QPlainTextEdit *>("MemoLog")->toPlainText().split('\n');
}

} // namespace

void StoredStateTest::init()
{
    // Qt Test calls init() before each test function and again before each data row, so no row
    // sees settings left by the one before it.
    m_settings.reset();
}

void StoredStateTest::storedBoolWords_data()
{
    // Upper, lower and mixed case are all accepted, and so are the one-letter forms. Digits, empty
    // text and surrounding spaces are not: "TRUE" gives 1 while " TRUE" gives -1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: not accepted
    QTest::newRow("TRUE") << "TRUE" << 1;
    QTest::newRow("yes") << "yes" << 1;
    QTest::newRow("Y") << "Y" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("NO") << "NO" << 0;
    QTest::newRow("n") << "n" << 0;
    QTest::newRow("1") << "1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("padded") << " TRUE" << -1;
    QTest::newRow("other word") << "maybe" << -1;
}

void StoredStateTest::storedBoolWords()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> value = ui::logic::storedBool(text);
    // Folds the three possible results into one int column: "n" gives 0, "yes" gives 1, and an
    // empty optional such as the one for "maybe" gives -1.
    QCOMPARE(value.has_value() ? int(*value) : -1, expected);
}

// Writes every stored property in one window and expects it back in a second. Several values are
// chosen to strain the file format: a comma that could turn text into a list, a backslash, and SQL
// with quotes, a semicolon, an equals sign, a newline and a tab. The empty edtPGPort checks that a
// cleared field comes back empty and not at its design value.
void StoredStateTest::roundTrip()
{
    // The stored properties, each set away from its design value.
    const QList<std::pair<QString, QString>> stored = {
        {"PageControl1.ActivePage", "TabSheetPG"},
        {"pnlSotto.Height", "250"},
        {"edtODBCNome.Text", "Magazzino"},
        {"edtODBCUser.Text", "mario"},
        {"edtODBCReadOnly.Checked", "FALSE"},
        {"edtSQLiteName.Text", "/dati/vendite.sdb"},
        {"edtSQLiteReadOnly.Checked", "FALSE"},
        {"edtMSSQLdatabase.Text", "vendite"},
        {"edtMSSQLServer.Text", "sql01\\produzione"},
        {"edtMSSQLUser.Text", "sa"},
        {"edtMSSQLReadOnly.Checked", "FALSE"},
        {"edtMSAccessFileName.Text", "/dati/archivio, vecchio.mdb"},
        {"edtPGDatabase.Text", "quillon"},
        {"edtPGReadOnly.Checked", "FALSE"},
        {"edtPGServer.Text", "127.0.0.1"},
        {"edtPGUser.Text", "postgres"},
        {"edtMySQLUser.Text", "root"},
        {"edtMySQLServer.Text", "db.example"},
        {"edtMySQLDatabase.Text", "negozio"},
        {"edtPGPort.Text", ""},
        {"edtMySQLPort.Text", "3307"},
        {"edtInterbaseFileName.Text", "/dati/conti.fdb"},
        {"memoSQL.Lines", "select a, b\n  from t -- \"quoted\" = x;\n\tand [y]"},
    };
    // Never stored: these come back at their design values.
    const QList<std::pair<QString, QString>> notStored = {
        {"edtODBCPassword.Text", ""},  {"edtPGPassword.Text", ""},        {"edtMySQLPassword.Text", ""},
        {"edtMSSQLPassword.Text", ""}, {"edtInterbasePassword.Text", ""}, {"edtInterbaseUser.Text", ""},
        {"edtMySQLReadOnly.Checked", "TRUE"}, {"edtMSAccessReadOnly.Checked", "TRUE"},
        {"edtInterbaseReadOnly.Checked", "TRUE"},
    };
    // This key has no widget path in the lists above; it is placed in the file beforehand to check
    // that saving leaves it there unchanged. The temporary QSettings writes it out when it is
    // destroyed at the end of this statement.
    m_settings.open()->setValue("FormQuillon/SaveDialog1.FileName", "/risultati/ultimo.txt");

    {
        TFormQuillon window;
        showAndWait(window);
        // Keyboard focus exists only in an active window, and the focused widget is part of what
        // is saved and compared at the end.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (const auto &[path, value] : stored)
            writePath(window, path, value);
        // Unstored fields are also moved away from their design values, otherwise finding the
        // design value later would prove nothing. For example, edtMySQLReadOnly is set to FALSE
        // here and must read TRUE in the second window.
        for (const auto &[path, value] : notStored)
            writePath(window, path, path.endsWith("Checked") ? "FALSE" : "segreto");
        // Comes after the loops because they switch the active page, and a widget on a hidden page
        // does not receive the focus until that page is shown.
        window.findChild<QWidget *>("edtPGUser")->setFocus();
        QVERIFY(window.close());
    }

    QFile file(m_settings.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searching the raw bytes finds the word under any key or group, whereas the key comparison
    // below looks at one group.
    QVERIFY2(!file.readAll().contains("segreto"), "a password or an unstored field reached the file");
    std::unique_ptr<QSettings> settings = m_settings.open();
    settings->beginGroup("FormQuillon");
    // QSettings separates groups with a slash and not with a dot, so "pnlSotto.Height" is a single
    // key directly inside the FormQuillon group.
    QStringList keys = settings->childKeys();
    QStringList expectedKeys{"SaveDialog1.FileName", "Left", "Top", "Width", "Height", "PixelsPerInch", "ActiveControl"};
    for (const auto &entry : stored)
        expectedKeys << entry.first;
    // Both lists are sorted so that the comparison ignores order. It is an exact match: an extra
    // key fails the test just as a missing one does, so a newly stored property has to be added to
    // the list above.
    keys.sort();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(settings->value("SaveDialog1.FileName").toString(), QStringLiteral("/risultati/ultimo.txt"));

    TFormQuillon window;
    showAndWait(window);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const auto &[path, value] : stored)
        QCOMPARE(readPath(window, path), value);
    for (const auto &[path, value] : notStored)
        QCOMPARE(readPath(window, path), value);
    QCOMPARE(QApplication::focusWidget(), window.findChild<QWidget *>("edtPGUser"));
}

void StoredStateTest::damagedFileStartsWithDesignValues_data()
{
    // The two rows fail in different ways: one file can be read but not parsed, the other path
    // cannot be opened as a file at all. Each expects its own wording in the log.
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::newRow("section header left open")
        << false << QByteArray("[FormQuillon\npnlSotto.Height=300\nedtPGServer.Text=from a broken file\n")
        << "formato non valido";
    QTest::newRow("a folder where the file should be") << true << QByteArray() << "accesso negato";
}

void StoredStateTest::damagedFileStartsWithDesignValues()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(m_settings.settingsFile()));
    else
        m_settings.writeRaw(content);

    {
        TFormQuillon window;
        showAndWait(window);
        // The file asks for 300, so 205 shows that nothing is taken from a file that fails to
        // parse, even where single lines look usable.
        QCOMPARE(readPath(window, "pnlSotto.Height"), QStringLiteral("205"));
        QCOMPARE(readPath(window, "edtPGServer.Text"), QString());
        // A damaged file does not count as a first start, which would select TabSheetSQLite
        // instead.
        QCOMPARE(readPath(window, "PageControl1.ActivePage"), QStringLiteral("TabSheetODBC"));
        // Reported once, right after the start line.
        const QStringList lines = logLines(window);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(" Inizio"));
        QVERIFY2(lines.at(1).contains(problem), qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).contains(m_settings.settingsFile()));
        writePath(window, "edtPGServer.Text", "after repair");
        // With a folder in the way the state cannot be written, yet the window must still agree to
        // close.
        QVERIFY(window.close());
    }
    // The folder still occupies the path, so there is no saved file for a second window to read.
    if (folderInTheWay)
        return;

    // Closing wrote a sound file over the damaged one.
    TFormQuillon window;
    showAndWait(window);
    // A single line means that the rewritten file is read without a problem being reported.
    QCOMPARE(logLines(window).size(), 1);
    QCOMPARE(readPath(window, "edtPGServer.Text"), QStringLiteral("after repair"));
}

void StoredStateTest::garbageValuesGiveDesignValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("expected");
    // A height is taken only as a whole, non-negative number: "120.5" is refused outright and not
    // cut to 120, so the panel keeps its design height of 205.
    QTest::newRow("height not a number") << QByteArray("pnlSotto.Height=abc") << "pnlSotto.Height" << "205";
    QTest::newRow("negative height") << QByteArray("pnlSotto.Height=-40") << "pnlSotto.Height" << "205";
    QTest::newRow("fractional height") << QByteArray("pnlSotto.Height=120.5") << "pnlSotto.Height" << "205";
    QTest::newRow("unknown tab") << QByteArray("PageControl1.ActivePage=TabSheetOracle") << "PageControl1.ActivePage"
                                 << "TabSheetODBC";
    // pnlSotto does exist in the window, so finding a widget by that name is not enough; it has to
    // be a page of the tab control.
    QTest::newRow("a widget that is no tab") << QByteArray("PageControl1.ActivePage=pnlSotto")
                                             << "PageControl1.ActivePage" << "TabSheetODBC";
    QTest::newRow("unknown boolean word") << QByteArray("edtPGReadOnly.Checked=maybe") << "edtPGReadOnly.Checked" << "TRUE";
    // The counterpart to the refused values: the design value is TRUE, so reading FALSE proves
    // that the line in the file really is applied.
    QTest::newRow("accepted false word") << QByteArray("edtPGReadOnly.Checked=n") << "edtPGReadOnly.Checked" << "FALSE";
    // QSettings reads an unquoted comma as a list separator, so this arrives as two strings and
    // the field stays empty. Text saved by the window itself keeps its comma, as the round trip
    // checks.
    QTest::newRow("a list instead of text") << QByteArray("edtPGServer.Text=a, b") << "edtPGServer.Text" << "";
    // Probes the panel height and not the damaged field: what matters is that the window starts
    // normally and the rest keeps its design values.
    QTest::newRow("binary noise") << QByteArray("edtPGUser.Text=\x01\xff\xfe") << "pnlSotto.Height" << "205";
}

void StoredStateTest::garbageValuesGiveDesignValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    // The negative width is added to every row. Height, left and top are usable by themselves, so
    // the expected 1000 by 490 shows that one bad number discards the whole placement and not just
    // that number.
    m_settings.writeRaw("[FormQuillon]\n" + line + "\nWidth=-5\nHeight=300\nLeft=0\nTop=0\nPixelsPerInch=96\n");
    TFormQuillon window;
    showAndWait(window);
    QCOMPARE(readPath(window, probe), expected);
    QCOMPARE(window.size(), QSize(1000, 490));
    // Unusable single values are replaced silently, unlike a file that cannot be read, which adds
    // a line to the log.
    QCOMPARE(logLines(window).size(), 1);
}

void StoredStateTest::placementComesBackOnlyAtTheSameDensity()
{
    {
        TFormQuillon window;
        showAndWait(window);
        window.setGeometry(30, 40, 700, 520);
        QVERIFY(window.close());
    }
    {
        TFormQuillon window;
        showAndWait(window);
        QCOMPARE(window.geometry(), QRect(30, 40, 700, 520));
        // A second, different size makes sure that a restored window saves its own new placement,
        // and leaves 650 by 450 in the file for the density check.
        window.setGeometry(30, 40, 650, 450);
        QVERIFY(window.close());
    }
    std::unique_ptr<QSettings> settings = m_settings.open();
    const int density = settings->value("FormQuillon/PixelsPerInch").toInt();
    QVERIFY(density > 0);
    // Changes nothing but the density, for example from 96 to 144, so a refused placement can have
    // no other cause.
    settings->setValue("FormQuillon/PixelsPerInch", QString::number(density + 48));
    settings->sync();

    TFormQuillon window;
    showAndWait(window);
    QCOMPARE(window.size(), QSize(1000, 490));
    // Centred on its screen instead, as far as the screen's size allows (within the frame's margins).
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(window.geometry().topLeft() != QPoint(30, 40));
    // On a screen narrower than the window the centre is the one of a window starting at the left
    // edge. With a screen 800 wide at 0, center().x() is 399 and half the window is 500, so 500 is
    // expected.
    const int centre = qMax(screen.center().x(), screen.left() + window.width() / 2);
    QVERIFY2(qAbs(window.geometry().center().x() - centre) <= 4, qPrintable(QString::number(window.geometry().x())));
}

void StoredStateTest::storedPlacementIsPutOnTheScreen_data()
{
    // Read from the screen itself, not assumed; sizes not below the window's minimum width (600).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first row needs this room: 30 + 600 = 630 fits in 640, and 40 + 400 = 440 fits in 480.
    QVERIFY(screen.width() >= 640 && screen.height() >= 480);
    const auto text = [](qint64 value) { return QByteArray::number(value); };
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QRect>("expected"); // null: centred on the screen

    QTest::newRow("within the screen, kept as it is")
        << text(screen.left() + 30) << text(screen.top() + 40) << QByteArray("600") << QByteArray("400")
        << QRect(screen.left() + 30, screen.top() + 40, 600, 400);
    QTest::newRow("largest int width, huge height")
        << text(screen.left()) << text(screen.top()) << QByteArray("2147483647") << QByteArray("99999999") << screen;
    // The size is cut to the screen first; a window that large then fits only at the screen's
    // corner, so the position moves as well.
    QTest::newRow("huge size from inside the screen")
        << text(screen.left() + 100) << text(screen.top() + 50) << QByteArray("99999999") << QByteArray("2147483647")
        << screen;
    // Width and height are treated separately: the excess width is cut and the left edge moves to
    // the screen's, while the top and the height of 300 stay as stored.
    QTest::newRow("wider than the screen")
        << text(screen.left() + 100) << text(screen.top() + 50) << text(screen.width() + 500) << QByteArray("300")
        << QRect(screen.left(), screen.top() + 50, screen.width(), 300);
    // QRect::right() is left + width - 1, hence the + 1 in the expected value. On a screen 800
    // wide at 0 the stored left is 700, so 100 pixels are visible; the window is shifted to 150
    // and keeps its width of 650.
    QTest::newRow("reaching past the right edge")
        << text(screen.right() - 99) << text(screen.top() + 40) << QByteArray("650") << QByteArray("300")
        << QRect(screen.right() + 1 - 650, screen.top() + 40, 650, 300);
    QTest::newRow("largest int position") << QByteArray("2147483647") << QByteArray("99999999") << QByteArray("600")
                                          << QByteArray("400") << QRect();
    // Left plus width exceeds the int range here. A sum that wrapped round to a negative number
    // could make the rectangle seem to touch the screen.
    QTest::newRow("left edge would overflow")
        << QByteArray("2147483647") << text(screen.top()) << QByteArray("2147483647") << QByteArray("99999999") << QRect();
    // The extremes nearly cancel out: -2147483648 + 2147483647 is -1, so the rectangle ends just
    // before 0 and misses a screen that starts there.
    QTest::newRow("most negative position, largest size")
        << QByteArray("-2147483648") << QByteArray("-2147483648") << QByteArray("2147483647")
        << QByteArray("2147483647") << QRect();
}

void StoredStateTest::storedPlacementIsPutOnTheScreen()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, width);
    QFETCH(QByteArray, height);
    QFETCH(QRect, expected);
    {
        // This first window writes a complete set of keys, including a density that matches the
        // screen. Replacing just the four numbers afterwards makes sure that the placement is
        // judged by them.
        TFormQuillon window;
        showAndWait(window);
        QVERIFY(window.close());
    }
    std::unique_ptr<QSettings> settings = m_settings.open();
    settings->setValue("FormQuillon/Left", QString::fromLatin1(left));
    settings->setValue("FormQuillon/Top", QString::fromLatin1(top));
    settings->setValue("FormQuillon/Width", QString::fromLatin1(width));
    settings->setValue("FormQuillon/Height", QString::fromLatin1(height));
    // The settings object lives until the end of the test, so the values are written out
    // explicitly before the next window reads them.
    settings->sync();

    TFormQuillon window;
    showAndWait(window);
    if (!expected.isNull()) {
        QCOMPARE(window.size(), expected.size());
        // The offscreen platform, like a window manager, moves a window whose frame would begin
        // off the screen by the frame's width; nothing more.
        const QPoint frame = window.geometry().topLeft() - window.frameGeometry().topLeft();
        const QPoint moved = window.geometry().topLeft() - expected.topLeft();
        QVERIFY2(moved.x() >= 0 && moved.x() <= frame.x() && moved.y() >= 0 && moved.y() <= frame.y(),
                 qPrintable(QStringLiteral("at %1,%2").arg(window.geometry().x()).arg(window.geometry().y())));
        return;
    }
    // Centred at the design size, as after any placement that fits no screen.
    QCOMPARE(window.size(), QSize(1000, 490));
    // Only the top left corner is checked, because a small screen may not hold the whole design
    // size.
    QVERIFY(window.screen()->availableGeometry().contains(window.geometry().topLeft()));
}

void StoredStateTest::placementAcrossTwoScreens_data()
{
    // Two screens side by side, the right one lower and shorter.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 800)};
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected"); // null: on no screen
    // x runs from 1500 to 2299 and y from 300 to 899. Each part lies on one of the screens, so the
    // window is not pushed onto a single one.
    QTest::newRow("spanning both, kept") << screens << QRect(1500, 300, 800, 600) << QRect(1500, 300, 800, 600);
    QTest::newRow("reaching above the right screen, where no screen is")
        << screens << QRect(2000, 50, 400, 300) << QRect(2000, 200, 400, 300);
    // Of the width of 1000, 120 pixels lie on the left screen and 880 on the right, so the right
    // one is chosen. The height is cut from 5000 to 800 and the corner moves to 1920,200.
    QTest::newRow("mostly on the right screen, too tall for it")
        << screens << QRect(1800, 250, 1000, 5000) << QRect(1920, 200, 1000, 800);
    QTest::newRow("beyond both") << screens << QRect(3300, 0, 300, 300) << QRect();
}

void StoredStateTest::placementAcrossTwoScreens()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    const std::optional<QRect> placed =
        ui::logic::placementOnScreens(stored.x(), stored.y(), stored.width(), stored.height(), screens);
    // An empty optional becomes a null QRect, the same marker the data rows use for "on no
    // screen".
    QCOMPARE(placed.value_or(QRect()), expected);
}

void StoredStateTest::firstStartOpensTheDefaultSQLiteDatabase()
{
    TFormQuillon window;
    showAndWait(window);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/quillon.sdb");
    // Guards the test's own premise that the data folder lies below the home folder this process
    // sees.
    QVERIFY(expected.startsWith(QDir::homePath()));
    QCOMPARE(readPath(window, "PageControl1.ActivePage"), QStringLiteral("TabSheetSQLite"));
    QCOMPARE(readPath(window, "edtSQLiteName.Text"), expected);
    // SQLite can create a missing database file but not a missing folder, so the folder has to
    // exist for the offered path to be usable.
    QVERIFY(QFileInfo(expected).dir().exists());
    QCOMPARE(logLines(window).size(), 1);
}

void StoredStateTest::destroyedWindowSavesOnceShown()
{
    {
        // Changed but not shown, then destroyed at the end of the block. Saving here would replace
        // a user's stored state with design values.
        TFormQuillon neverShown;
        writePath(neverShown, "edtPGServer.Text", "never shown");
    }
    QVERIFY2(!QFileInfo::exists(m_settings.settingsFile()), "a window that never restored its state overwrote it");
    {
        // close() is deliberately not called, so the value can reach the file only through the
        // window's destruction.
        TFormQuillon window;
        showAndWait(window);
        writePath(window, "edtPGServer.Text", "saved on destroy");
    }
    TFormQuillon window;
    showAndWait(window);
    QCOMPARE(readPath(window, "edtPGServer.Text"), QStringLiteral("saved on destroy"));
}

QTEST_MAIN(StoredStateTest)
#include "tst_storedstate.moc"
