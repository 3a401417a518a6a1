#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The shortcuts as a user presses them: the built program runs under an X server of the test's own
// and gets real key presses from the X test extension (xdotool), so the platform's key mapping and
// Qt's shortcut matching are both on the path. Synthetic Qt key events skip the first and cannot
// show a key that works in the tests and not on a keyboard.
//
// Each case starts the program with a settings folder of its own that opens a SQLite file of known
// content with a given editor text, presses keys, and reads the effect where a user would see it
// last: the database through a connection of the test's own, or the file Save result wrote.
class RealKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keysRunTheirCommands_data();
    void keysRunTheirCommands();
    void openThenSaveResultWritesTheRows();
    void closeLeavesNothingToSave();
    void ctrlEndInTheGridFetchesEveryRow();
    void escapeStopsTheCtrlEndFetch();
    void theWindowGetsItsIconAfterShowing();

private:
    void startProgram(const QString &editorText, const QString &activeControl = QStringLiteral("memoSQL"));
    qint64 fillManyRows(qint64 rows);
    bool openManyRowsThenPressCtrlEnd(QString *box);
    qint64 rowIdOfValue(int value);
    QString xdotool(const QStringList &arguments, int timeoutMs = 20000);
    void press(const QString &keys);
    // F5, then F10 until the save dialog shows; its window, focused, or empty when it never showed.
    QString openThenShowTheSaveDialog();
    // Types text over the grid's current cell and posts it with Enter.
    void replaceTheCurrentCell(const QString &text);
    bool waitForWindow(const QString &title, int timeoutMs, QString *id);
    int rowsWithValue(int value);
    QString programOutput();

    void startXServer();
    void stopXServer();
    bool launchProgram(QString *window);

    QProcess m_xvfb;
    QString m_display;
    QString m_xvfbErrors;
    QProcessEnvironment m_environment;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_program;
    QString m_database;
    QString m_savedFile;
};

namespace {

const QString windowTitle = QStringLiteral("Quillon - Ostrevan");
const QString saveDialogTitle = QStringLiteral("Salva file...");
const QString workingBoxTitle = QStringLiteral("Working");

// The sqlite3 shell, one run per question, waiting up to five seconds while the program writes.
QString sqliteShell(const QString &database, const QString &sql, bool *ok = nullptr)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), database, sql});
    const bool finished = shell.waitForFinished(15000);
    if (ok)
        *ok = finished && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed() + QString::fromUtf8(shell.readAllStandardError());
}

// Xvfb prints the display it took once it accepts connections. Without a number it takes the
// first free one; QUILLON_XKEYS_DISPLAYS names the ones to try instead, on a machine shared with
// other X servers that come and go.
QStringList displaysToTry()
{
    const QString listed = qEnvironmentVariable("QUILLON_XKEYS_DISPLAYS");
    QStringList displays;
    for (const QString &number : listed.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        displays.append(QLatin1Char(':') + number);
    if (displays.isEmpty())
        displays.append(QString());
    return displays;
}

} // namespace

void RealKeysTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is not installed (scripts/packages.txt lists it)").arg(tool)));
    }
    QVERIFY2(QFile::exists(QStringLiteral(QUILLON_EXECUTABLE)), QUILLON_EXECUTABLE);

    startXServer();
    QVERIFY2(!m_display.isEmpty(), qPrintable(QStringLiteral("Xvfb did not start: %1").arg(m_xvfbErrors)));
}

void RealKeysTest::startXServer()
{
    stopXServer();
    m_display.clear();
    for (const QString &display : displaysToTry()) {
        QStringList arguments;
        if (!display.isEmpty())
            arguments << display;
        // -noreset: the server otherwise regenerates each time its last client leaves, which
        // happens between every two cases here.
        arguments << "-displayfd" << "1" << "-noreset" << "-screen" << "0" << "1280x1024x24" << "-nolisten" << "tcp";
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.start(QStringLiteral("Xvfb"), arguments);
        if (!m_xvfb.waitForStarted(10000))
            continue;
        QByteArray printed;
        while (!printed.contains('\n') && m_xvfb.state() == QProcess::Running && m_xvfb.waitForReadyRead(15000))
            printed += m_xvfb.readAllStandardOutput();
        if (printed.contains('\n')) {
            m_display = QLatin1Char(':') + QString::fromLatin1(printed.trimmed());
            return;
        }
        m_xvfbErrors = QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        stopXServer();
    }
}

void RealKeysTest::stopXServer()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
}

void RealKeysTest::cleanupTestCase()
{
    stopXServer();
}

void RealKeysTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_database = m_folder->filePath(QStringLiteral("keys.sdb"));
    m_savedFile = m_folder->filePath(QStringLiteral("saved.txt"));

    bool ok = false;
    const QString output = sqliteShell(m_database, QStringLiteral("create table keys_t (v integer); "
                                                                  "insert into keys_t values (1), (2);"), &ok);
    QVERIFY2(ok, qPrintable(output));
}

void RealKeysTest::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->terminate();
        if (!m_program->waitForFinished(5000))
            m_program->kill();
        m_program->waitForFinished(5000);
    }
    if (QTest::currentTestFailed() && m_program)
        qInfo().noquote() << "program output:\n" << programOutput();
    m_program.reset();
    m_folder.reset();
}

void RealKeysTest::startProgram(const QString &editorText, const QString &activeControl)
{
    const QString config = m_folder->filePath(QStringLiteral("config"));
    const QString runtime = m_folder->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/Ostrevan")));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QSettings settings(config + QStringLiteral("/Ostrevan/Quillon.conf"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("FormQuillon"));
        settings.setValue(QStringLiteral("PageControl1.ActivePage"), QStringLiteral("TabSheetSQLite"));
        settings.setValue(QStringLiteral("edtSQLiteName.Text"), m_database);
        settings.setValue(QStringLiteral("edtSQLiteReadOnly.Checked"), QStringLiteral("FALSE"));
        settings.setValue(QStringLiteral("SaveDialog1.FileName"), m_savedFile);
        settings.setValue(QStringLiteral("memoSQL.Lines"), editorText);
        settings.setValue(QStringLiteral("ActiveControl"), activeControl);
        settings.endGroup();
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), m_folder->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_folder->filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    // Under the sanitizer build, libxkbcommon-x11 hands strndup a keymap name without a terminator
    // while the program connects to the X server, before any code of ours runs; that one check is
    // left to the library so that the program's own code stays checked.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":intercept_strndup=0"));
    m_environment = environment;
    QString window;
    if (!launchProgram(&window)) {
        // The X server is the test's own, but the machine's other X servers share the abstract
        // socket namespace and the socket folder; seen once in a shared run, a program that could
        // not reach a display that had served the cases before. One fresh server, one more try,
        // and a failure after that is the program's.
        const QString firstOutput = programOutput();
        if (!firstOutput.contains(QStringLiteral("could not connect to display")))
            QFAIL(qPrintable(QStringLiteral("the window did not show:\n%1").arg(firstOutput)));
        qWarning().noquote() << "the program could not reach" << m_display << "(Xvfb"
                             << (m_xvfb.state() == QProcess::Running ? "running" : "gone")
                             << QString::fromLocal8Bit(m_xvfb.readAllStandardError()) << "), starting a fresh X server";
        startXServer();
        QVERIFY2(!m_display.isEmpty(), qPrintable(QStringLiteral("Xvfb did not start again: %1").arg(m_xvfbErrors)));
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        QVERIFY2(launchProgram(&window), qPrintable(programOutput()));
    }
    // No window manager gives the focus: the test does, and waits until the server moved it.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

bool RealKeysTest::launchProgram(QString *window)
{
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(m_environment);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(QStringLiteral(QUILLON_EXECUTABLE), {});
    return m_program->waitForStarted(10000) && waitForWindow(windowTitle, 30000, window);
}

QString RealKeysTest::xdotool(const QStringList &arguments, int timeoutMs)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(5000);
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

void RealKeysTest::press(const QString &keys)
{
    // Without --window xdotool goes through the X test extension: the server treats the presses as
    // coming from its keyboard, unlike events sent to a window, which programs may ignore.
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), keys});
}

bool RealKeysTest::waitForWindow(const QString &title, int timeoutMs, QString *id)
{
    QElapsedTimer clock;
    clock.start();
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    do {
        // --all: xdotool otherwise takes a window that meets any one of the conditions.
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(m_program->processId()),
                                       QStringLiteral("--name"), pattern});
        if (!found.isEmpty()) {
            *id = found.section(QLatin1Char('\n'), 0, 0);
            return true;
        }
        if (m_program->state() == QProcess::NotRunning)
            return false;
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

int RealKeysTest::rowsWithValue(int value)
{
    bool ok = false;
    const QString count =
        sqliteShell(m_database, QStringLiteral("select count(*) from keys_t where v = %1;").arg(value), &ok);
    bool isNumber = false;
    const int rows = count.toInt(&isNumber);
    return ok && isNumber ? rows : -1;
}

QString RealKeysTest::programOutput()
{
    return m_program ? QString::fromLocal8Bit(m_program->readAll()) : QString();
}

void RealKeysTest::keysRunTheirCommands_data()
{
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("insertedValue");

    QTest::newRow("F7 runs Exec") << QStringLiteral("insert into keys_t values (7)") << QStringList{"F7"} << 7;
    // The caret stands on the typed line: the key takes the comment mark away, and Exec then runs it.
    QTest::newRow("ctrl + keypad divide toggles the caret line")
        << QStringLiteral("--insert into keys_t values (31)") << QStringList{"ctrl+KP_Divide", "F7"} << 31;
    // Bound to nothing: the line must reach Exec as it was, neither commented nor with a slash typed.
    QTest::newRow("ctrl + main keyboard slash leaves the line alone")
        << QStringLiteral("insert into keys_t values (32)") << QStringList{"ctrl+slash", "F7"} << 32;
}

void RealKeysTest::keysRunTheirCommands()
{
    QFETCH(QString, editorText);
    QFETCH(QStringList, keys);
    QFETCH(int, insertedValue);
    // Exec needs an open connection and, unlike Open, does not connect by itself: F5 on a query
    // connects first, then the statement under test replaces the text, typed as a user would.
    startProgram(QStringLiteral("select v from keys_t"));
    if (QTest::currentTestFailed())
        return;
    press(QStringLiteral("F5"));
    press(QStringLiteral("ctrl+a"));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), editorText});
    for (const QString &key : keys)
        press(key);
    QTRY_COMPARE_WITH_TIMEOUT(rowsWithValue(insertedValue), 1, 15000);
}

QString RealKeysTest::openThenShowTheSaveDialog()
{
    press(QStringLiteral("F5"));
    // Save result comes on only once Open has finished and the window went idle; until then F10 is
    // a disabled action's key and does nothing, so it is pressed again until the dialog shows.
    QString dialog;
    for (int attempt = 0; attempt < 20 && dialog.isEmpty(); ++attempt) {
        press(QStringLiteral("F10"));
        waitForWindow(saveDialogTitle, 1000, &dialog);
    }
    if (!dialog.isEmpty())
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    return dialog;
}

void RealKeysTest::openThenSaveResultWritesTheRows()
{
    startProgram(QStringLiteral("select v from keys_t order by v"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!openThenShowTheSaveDialog().isEmpty(), "F10 opened no save dialog");
    // The dialog proposes the stored file name; Enter accepts it.
    press(QStringLiteral("Return"));
    const auto saved = [this] {
        QFile file(m_savedFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(saved(), QByteArray("v\t\r\n1\t\r\n2\t\r\n"), 15000);
}

void RealKeysTest::theWindowGetsItsIconAfterShowing()
{
    // The icon is handed to the window manager once the window is up, not before: the title bar,
    // the task bar and the window switcher still show it, read from the window's own property.
    QString window;
    startProgram(QString(), QStringLiteral("memoSQL"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForWindow(windowTitle, 10000, &window));
    const auto iconProperty = [this, &window] {
        QProcess xprop;
        xprop.setProcessEnvironment(m_environment);
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        xprop.waitForFinished(10000);
        return QString::fromLocal8Bit(xprop.readAllStandardOutput());
    };
    // xprop lists each picture of the property as "Icon (W x H):"; a missing property reads "not found".
    QTRY_VERIFY2_WITH_TIMEOUT(iconProperty().contains(QStringLiteral("Icon (")), qPrintable(iconProperty()), 10000);
}

void RealKeysTest::closeLeavesNothingToSave()
{
    startProgram(QStringLiteral("select v from keys_t order by v"));
    if (QTest::currentTestFailed())
        return;
    // The dialog showing proves Open done and the result actions enabled; it is cancelled.
    QString dialog = openThenShowTheSaveDialog();
    QVERIFY2(!dialog.isEmpty(), "F10 opened no save dialog");
    press(QStringLiteral("Escape"));
    QString gone;
    QTRY_VERIFY_WITH_TIMEOUT(!waitForWindow(saveDialogTitle, 0, &gone), 10000);

    QString window;
    QVERIFY(waitForWindow(windowTitle, 5000, &window));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // With the result closed there is nothing to save: F10 must not bring the dialog back.
    press(QStringLiteral("F9"));
    press(QStringLiteral("F10"));
    QVERIFY2(!waitForWindow(saveDialogTitle, 3000, &dialog), "F9 left the result open");
    QVERIFY(!QFile::exists(m_savedFile));
}

// Enough rows that reading them all takes seconds, far past the moment the progress box shows.
qint64 RealKeysTest::fillManyRows(qint64 rows)
{
    bool ok = false;
    sqliteShell(m_database,
                QStringLiteral("create table many_t (v integer); with recursive c(n) as (select 1 union all select n + 1 "
                               "from c where n < %1) insert into many_t select n from c;")
                    .arg(rows),
                &ok);
    return ok ? rows : -1;
}

qint64 RealKeysTest::rowIdOfValue(int value)
{
    bool ok = false;
    const QString output = sqliteShell(m_database, QStringLiteral("select rowid from many_t where v = %1;").arg(value), &ok);
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!ok || lines.isEmpty())
        return -1;
    return lines.size() > 1 ? -2 : lines.first().toLongLong();
}

// F5 with the focus in the grid opens the rows' first packet; once that is done (no Working box
// left), Ctrl+End must bring up the box of its own fetch.
bool RealKeysTest::openManyRowsThenPressCtrlEnd(QString *box)
{
    startProgram(QStringLiteral("select v from many_t"), QStringLiteral("DBGrid"));
    if (QTest::currentTestFailed())
        return false;
    press(QStringLiteral("F5"));
    QString open;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer guard;
    guard.start();
    while (quiet.elapsed() < 1500 && guard.elapsed() < 30000) {
        if (waitForWindow(workingBoxTitle, 0, &open))
            quiet.restart();
        QTest::qWait(100);
    }
    if (quiet.elapsed() < 1500)
        return false;
    press(QStringLiteral("ctrl+End"));
    return waitForWindow(workingBoxTitle, 10000, box);
}

void RealKeysTest::replaceTheCurrentCell(const QString &text)
{
    press(QStringLiteral("ctrl+a"));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
    press(QStringLiteral("Return"));
}

void RealKeysTest::ctrlEndInTheGridFetchesEveryRow()
{
    const qint64 rows = fillManyRows(5000000);
    QVERIFY(rows > 0);
    QString box;
    const bool shown = openManyRowsThenPressCtrlEnd(&box);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(shown, "Ctrl+End showed no progress box");
    QString gone;
    QTRY_VERIFY_WITH_TIMEOUT(!waitForWindow(workingBoxTitle, 0, &gone), 120000);
    // The cell the key moved to is the one an edit reaches: the last row of the whole result.
    replaceTheCurrentCell(QStringLiteral("-7"));
    QTRY_COMPARE_WITH_TIMEOUT(rowIdOfValue(-7), rows, 15000);
}

void RealKeysTest::escapeStopsTheCtrlEndFetch()
{
    // More rows again: the box must still be reading when the key reaches it.
    const qint64 rows = fillManyRows(12000000);
    QVERIFY(rows > 0);
    QString box;
    const bool shown = openManyRowsThenPressCtrlEnd(&box);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(shown, "Ctrl+End showed no progress box");
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    press(QStringLiteral("Escape"));
    QString gone;
    QTRY_VERIFY_WITH_TIMEOUT(!waitForWindow(workingBoxTitle, 0, &gone), 10000);
    // The rows read so far stay and the grid stands on the last of them, short of the result's end.
    QString window;
    QVERIFY(waitForWindow(windowTitle, 5000, &window));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    replaceTheCurrentCell(QStringLiteral("-8"));
    QTRY_VERIFY_WITH_TIMEOUT(rowIdOfValue(-8) > 0, 15000);
    QVERIFY2(rowIdOfValue(-8) < rows, qPrintable(QStringLiteral("row %1 of %2 was edited").arg(rowIdOfValue(-8)).arg(rows)));
}

QTEST_GUILESS_MAIN(RealKeysTest)
#include "tst_realkeys.moc"
