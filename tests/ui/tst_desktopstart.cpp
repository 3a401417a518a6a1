// Starting as a desktop program: the command line's options and the database file it names.
#include "app/commandline.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// Empty parts are skipped, so an empty log gives no lines instead of one blank one.
QStringList logLines(const TFormQuillon &window)
{
    const QString text = window.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"))->toPlainText();
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QString currentTab(const TFormQuillon &window)
{
    return window.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentWidget()->objectName();
}

// Only builds a path and does not look whether the file exists; the caller does that and skips. An
// explicit setting wins over the place relative to the source directory.
QString accessFixture()
{
    const QString configured = qEnvironmentVariable("QUILLON_TEST_MDB");
    if (!configured.isEmpty())
        return configured;
    return qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/../shared/fixtures/DateTestDatabase.mdb");
}

// Replaces any earlier content, and empty input leaves an empty file. A failed QVERIFY marks the
// test as failed but returns only from this helper, so the caller carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The first bytes of a Firebird 3 database: a header page (type 1) of 8192 bytes, ODS 12 with the
// Firebird flag.
QByteArray firebirdHeader()
{
    QByteArray page(8192, '\0');
    page[0] = 1;
    // The size is stored low byte first: 0x00 then 0x20 reads as 0x2000, the same 8192 as the
    // length of the page. The remaining bytes stay zero, so this is enough to be recognised but
    // not to be opened.
    page[16] = 0x00;
    page[17] = 0x20;
    page[18] = 0x0c;
    page[19] = char(0x80);
    return page;
}

} // namespace

// Covers the start at three levels: the parser on plain argument lists, the built program as a
// separate process, and a parsed command line applied to a real window.
class DesktopStartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ui::setUpApplication();
        // A failure here stops the whole run at once, before later tests write to paths in a
        // directory that does not exist.
        QVERIFY(m_files.isValid());
    }

    void init() { m_settings.reset(); }

    void readsTheOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the window starts
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("problems");  // a text each problem line must contain

        QTest::newRow("nothing") << QStringList{} << -1 << QString() << QString() << QStringList{};
        QTest::newRow("--version") << QStringList{u"--version"_qs} << 0 << u"Quillon 0.1.0\n"_qs << QString()
                                   << QStringList{};
        QTest::newRow("-v") << QStringList{u"-v"_qs} << 0 << u"Quillon 0.1.0\n"_qs << QString() << QStringList{};
        QTest::newRow("--help") << QStringList{u"--help"_qs} << 0 << u"[FILE]"_qs << QString() << QStringList{};
        QTest::newRow("a file") << QStringList{u"/data/a.sdb"_qs} << -1 << QString() << u"/data/a.sdb"_qs
                                << QStringList{};
        QTest::newRow("unknown option, then a file")
            << QStringList{u"--bogus"_qs, u"a.fdb"_qs} << -1 << QString() << u"a.fdb"_qs << QStringList{u"--bogus"_qs};
        // The platform option takes a value, which has to be consumed with it; otherwise
        // "offscreen" would be taken for the file and a.mdb for a second one.
        QTest::newRow("Qt's window options pass") << QStringList{u"-platform"_qs, u"offscreen"_qs, u"-reverse"_qs, u"a.mdb"_qs}
                                                  << -1 << QString() << u"a.mdb"_qs << QStringList{};
        QTest::newRow("two files: the first opens")
            << QStringList{u"a.sdb"_qs, u"b.sdb"_qs} << -1 << QString() << u"a.sdb"_qs << QStringList{u"b.sdb"_qs};
        // The address is turned into a local path and its escapes are decoded, so %20 becomes a
        // space.
        QTest::newRow("file address from a file manager")
            << QStringList{u"file:///tmp/my%20data.sdb"_qs} << -1 << QString() << u"/tmp/my data.sdb"_qs
            << QStringList{};
    }

    void readsTheOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, file);
        QFETCH(QStringList, problems);
        // The parser expects the program name first, as in a real argument list.
        const app::CommandLine line = app::parseCommandLine(QStringList{u"quillon"_qs} + arguments);
        QCOMPARE(line.exitCode.value_or(-1), exitCode);
        if (exitCode >= 0) {
            // Expected texts under ten characters match as a fragment: "[FILE]" has six, so it
            // need only occur in the help. The version text has fourteen and must match exactly.
            QVERIFY2(line.output == output || (output.size() < 10 && line.output.contains(output)),
                     qPrintable(line.output));
            if (arguments.first() == u"--help")
                QVERIFY2(line.output.contains(u"--version") && line.output.contains(u"Access"), qPrintable(line.output));
            return;
        }
        QCOMPARE(line.file, file);
        // The sizes are compared first, which keeps the index below in range and makes an
        // unexpected extra problem fail the test.
        QCOMPARE(line.problems.size(), problems.size());
        for (int i = 0; i < problems.size(); ++i)
            QVERIFY2(line.problems.at(i).contains(problems.at(i)), qPrintable(line.problems.at(i)));
    }

    void theProgramAnswersWithoutADisplay()
    {
        // --help and --version need no display, and a wrong option still starts the window.
        const QString program = QStringLiteral(QUILLON_EXECUTABLE);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display and no platform set, the version answer has to come before anything that
        // needs a window system.
        environment.remove(u"DISPLAY"_qs);
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        environment.remove(u"QT_QPA_PLATFORM"_qs);
        QProcess version;
        version.setProcessEnvironment(environment);
        version.start(program, {u"--version"_qs});
        QVERIFY(version.waitForFinished(20000));
        QCOMPARE(version.exitCode(), 0);
        QCOMPARE(version.readAllStandardOutput(), QByteArray("Quillon 0.1.0\n"));

        // This run starts the real window, so its home and configuration folders are redirected to
        // keep the user's own settings out of it. Declared before the process, so it is removed
        // after it.
        QTemporaryDir home;
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        environment.insert(u"HOME"_qs, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
        environment.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
        QProcess wrong;
        wrong.setProcessEnvironment(environment);
        wrong.start(program, {u"--no-such-option"_qs});
        QVERIFY(wrong.waitForStarted());
        QByteArray said;
        // Reading drains the pipe and the text can arrive in pieces, so the parts are added up
        // across the retries.
        QTRY_VERIFY_WITH_TIMEOUT((said += wrong.readAllStandardError()).contains("--no-such-option"), 20000);
        // Gives a program that would quit after its message the time to do so; without the pause
        // the state check could pass too early.
        QTest::qWait(500);
        QCOMPARE(wrong.state(), QProcess::Running);  // the window is up, not ended by the option
        // The window would stay open indefinitely. Waiting afterwards lets the process end before
        // its home folder is deleted.
        wrong.kill();
        wrong.waitForFinished();
    }

    void opensEachKindOfFileOnItsTab_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("connectButton");
        QTest::addColumn<bool>("connect");  // a real database: Connect must open it
        QTest::newRow("SQLite") << u"sqlite"_qs << u"TabSheetSQLite"_qs << u"edtSQLiteName"_qs
                                << u"btnSQLiteConnect"_qs << true;
        // An empty file has no content to recognise, so its name alone sends it to the SQLite tab.
        // The notes.txt row further down is the opposite case.
        QTest::newRow("empty .sdb") << u"empty"_qs << u"TabSheetSQLite"_qs << u"edtSQLiteName"_qs
                                    << u"btnSQLiteConnect"_qs << true;
        QTest::newRow("Access") << u"access"_qs << u"TabSheetMSAccess"_qs << u"edtMSAccessFileName"_qs
                                << u"btnMSAccessConnect"_qs << true;
        // Not connected, because the file is just one header page and no working database.
        QTest::newRow("Firebird") << u"firebird"_qs << u"TabSheetInterbase"_qs << u"edtInterbaseFileName"_qs
                                  << u"btnInterbaseConnect"_qs << false;
    }

    void opensEachKindOfFileOnItsTab()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tab);
        QFETCH(QString, field);
        QFETCH(QString, connectButton);
        QFETCH(bool, connect);
        QString path;
        if (kind == u"sqlite") {
            path = m_files.filePath(u"music.sqlite"_qs);
            // A file left from before would make the CREATE TABLE fail.
            QFile::remove(path);
            // Needs the sqlite3 command-line tool. If it cannot be started, the result is not zero
            // and the test fails here.
            QCOMPARE(QProcess::execute(u"sqlite3"_qs, {path, u"CREATE TABLE albums(title TEXT);"_qs}), 0);
        } else if (kind == u"empty") {
            path = m_files.filePath(u"new.sdb"_qs);
            writeBytes(path, {});
        } else if (kind == u"access") {
            path = accessFixture();
            if (!QFile::exists(path))
                QSKIP("the Access sample ../shared/fixtures/DateTestDatabase.mdb is missing");
        } else {
            path = m_files.filePath(u"employees.fdb"_qs);
            writeBytes(path, firebirdHeader());
        }

        // Built before the window, which keeps a pointer to it, and so destroyed after it.
        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        app::applyCommandLine(window, app::parseCommandLine({u"quillon"_qs, path}));

        QCOMPARE(currentTab(window), tab);
        QCOMPARE(window.findChild<QLineEdit *>(field)->text(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(window.focusWidget(), window.findChild<QToolButton *>(connectButton));
        // Naming a file only fills in the form and moves the focus to the Connect button. It does
        // not connect, so no second line appears.
        QCOMPARE(logLines(window).size(), 1);  // "Inizio" alone
        if (connect) {
            window.actConnectDBExecute();
            QVERIFY2(logLines(window).join(u'\n').contains(u"Connessione aperta."), qPrintable(logLines(window).join(u'\n')));
        }
    }

    void aFileThatIsNoDatabaseGivesOneLogLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << u"missing"_qs << u"non esiste"_qs;
        QTest::newRow("text file") << u"text"_qs << u"non è un database SQLite, Access o Firebird"_qs;
        QTest::newRow("empty file, no database name") << u"empty"_qs << u"non è un database SQLite, Access o Firebird"_qs;
        QTest::newRow("folder") << u"folder"_qs << u"non è un file di database"_qs;
        // Reading it whole, or waiting on it, would hang the start.
        QTest::newRow("FIFO") << u"fifo"_qs << u"non è un file di database"_qs;
        QTest::newRow("huge, sparse") << u"huge"_qs << u"non è un database SQLite, Access o Firebird"_qs;
    }

    void aFileThatIsNoDatabaseGivesOneLogLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString path = m_files.filePath(u"bad-"_qs + kind + u".db"_qs);
        if (kind == u"text") {
            writeBytes(path, "SELECT 1;\n");
        } else if (kind == u"empty") {
            // Written under another name because an empty file is judged by its name, and this
            // case needs one that does not suggest a database.
            writeBytes(m_files.filePath(u"notes.txt"_qs), {});
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"fifo") {
            QFile::remove(path);
            // Nothing ever opens the other end, so a plain blocking open for reading would wait
            // forever. mkfifo fails on an existing path, hence the removal above.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"huge") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Widened before the shift because 64 << 30 is 2^36 and does not fit in an int. Only
            // the length is set, so the file takes up hardly any disk space.
            QVERIFY(file.resize(qint64(64) << 30));  // 64 GiB of holes
        }
        const QString argument = kind == u"empty" ? m_files.filePath(u"notes.txt"_qs) : path;

        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString tabBefore = currentTab(window);
        app::applyCommandLine(window, app::parseCommandLine({u"quillon"_qs, argument}));

        const QStringList lines = logLines(window);
        // The start entry plus one for the rejected file. The message must name the argument, so
        // the user can tell which file was meant.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(says) && lines.at(1).contains(argument), qPrintable(lines.at(1)));
        QCOMPARE(currentTab(window), tabBefore);
        // The problem is reported in the log alone: no dialog is asked for and the window stays
        // open on the tab it had.
        QVERIFY(prompts.questions().isEmpty());
        QVERIFY(window.isVisible());
        if (kind == u"huge")
            QFile::remove(path);
    }

private:
    IsolatedSettings m_settings;
    QTemporaryDir m_files;
};

QTEST_MAIN(DesktopStartTest)
#include "tst_desktopstart.moc"
