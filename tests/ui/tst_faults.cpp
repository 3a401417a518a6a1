// Faults met on real servers, seen from the main window: a server killed while a statement runs,
// a session ended behind the window's back, a server that accepts and never answers (at login, or
// frozen while the user presses Cancel), a target disk that is full or read-only. Each must leave the window usable, tell the user once, keep what was
// already on disk, and end within the connection kinds' timeouts. Besides, what the connection
// fields send: each value reaches the server (or a listener playing one) whole and as itself, or is
// refused before connecting; messages lose the password and nothing else; drivers that report text
// short or open unreadable files without a word.
//
// The servers killed here are private ones (scripts/fault-server.sh), never the shared test
// services other test programs use at the same time.
#include "tests/testlib/testservers.h"
#include "tests/testlib/loginlisteners.h"
#include "tests/testlib/metadatawindow.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"
#include "ui/workingbox.h"

#include "dal/connection.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/mount.h>

using ConnectionFields = QList<std::pair<const char *, QString>>;
Q_DECLARE_METATYPE(ConnectionFields)

namespace {

// A hang guard, far above every timeout of the kinds (login 10 s): never a speed target.
constexpr qint64 hangGuardMs = 60000;

// scripts/fault-server.sh; a failure of the script fails the test that needed it.
bool faultServer(const QString &command, const QString &kind)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"), {testservers::sourceDir() + QStringLiteral("/scripts/fault-server.sh"), command, kind});
    return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

struct Server
{
    QString kind;   // the script's name for it
    QString driverId;
    QString port;
    QString sleep;  // a statement that runs until the server dies
    QString manyRows;
    QString ownSession;
    QString endSession;  // %1: the session id, ended from another link
    QString fromDual = {};
    QString odbcDsn = {};  // the data source of this server, where a driver reaches it
};

const Server postgres{QStringLiteral("pg"), QStringLiteral("PG"),
                      qEnvironmentVariable("QUILLON_FAULT_PG_PORT", QStringLiteral("55433")),
                      QStringLiteral("SELECT pg_sleep(60)"),
                      QStringLiteral("SELECT g, 'row ' || g AS label FROM generate_series(1, 3000000) AS g"),
                      QStringLiteral("SELECT pg_backend_pid()"), QStringLiteral("SELECT pg_terminate_backend(%1)"), {},
                      QStringLiteral("quillon_fault_pg")};
const Server mariadb{QStringLiteral("my"), QStringLiteral("MySQL"),
                     qEnvironmentVariable("QUILLON_FAULT_MY_PORT", QStringLiteral("53307")),
                     QStringLiteral("SELECT SLEEP(60)"),
                     QStringLiteral("SELECT seq, CONCAT('row ', seq) AS label FROM seq_1_to_3000000"),
                     QStringLiteral("SELECT CONNECTION_ID()"), QStringLiteral("KILL CONNECTION %1"), {},
                     QStringLiteral("quillon_fault_my")};

QString faultServersDir()
{
    return qEnvironmentVariable("QUILLON_FAULT_SERVERS_DIR", QStringLiteral("/var/tmp/quillon-fault-servers"));
}

// Firebird's server, reached over the network as "host/port:path"; its rows come from a selectable
// procedure made in initTestCase (a recursive query stops at a depth of 1024 there).
const Server firebird{QStringLiteral("fb"), QStringLiteral("IB"),
                      qEnvironmentVariable("QUILLON_FAULT_FB_PORT", QStringLiteral("53051")),
                      QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d"),
                      QStringLiteral("SELECT g, label FROM fault_rows"), {}, {}, QStringLiteral(" FROM RDB$DATABASE")};

QString firebirdDatabase()
{
    return QStringLiteral("127.0.0.1/%1:%2/fb/data/quillon.fdb").arg(firebird.port, faultServersDir());
}

const Server &server(const QString &kind)
{
    return kind == QStringLiteral("pg") ? postgres : kind == QStringLiteral("my") ? mariadb : firebird;
}

void addServerRows(bool withFirebird = true)
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PostgreSQL") << QStringLiteral("pg");
    QTest::newRow("MariaDB") << QStringLiteral("my");
    if (withFirebird)
        QTest::newRow("Firebird server") << QStringLiteral("fb");
}

// The main window driven as a user would: the connection tab filled in, Connect, the editor, the
// commands; the log read back without time stamps.
struct Window
{
    ScriptedPrompts prompts;
    TFormQuillon form{&prompts};
    QsciScintilla *editor = form.findChild<QsciScintilla *>(QStringLiteral("memoSQL"));
    QPlainTextEdit *log = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
    QTableView *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid"));
    dal::Connection *connection = form.findChild<dal::Connection *>(QStringLiteral("ADConnection1"));

    Window() { form.show(); }

    void set(const char *name, const QString &text) { form.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text); }
    QString text(const char *name) const { return form.findChild<QLineEdit *>(QString::fromLatin1(name))->text(); }
    // The tab's fields as given (object name, text), then Connect; returns what the log gained.
    QStringList connectWith(const char *tab, const QList<std::pair<const char *, QString>> &fields)
    {
        showTab(tab);
        for (const auto &[name, value] : fields) {
            if (auto *list = form.findChild<QComboBox *>(QString::fromLatin1(name)))
                list->setEditText(value);
            else
                set(name, value);
        }
        const int before = mark();
        form.actConnectDBExecute();
        return linesSince(before);
    }
    // The SQL Server tab, on a listener of the test.
    QStringList connectToSqlServerOn(quint16 port)
    {
        return connectWith("TabSheetMSSQL", {{"edtMSSQLServer", QStringLiteral("127.0.0.1,%1").arg(port)},
                                             {"edtMSSQLdatabase", QStringLiteral("quillon")},
                                             {"edtMSSQLUser", QStringLiteral("sa")},
                                             {"edtMSSQLPassword", QStringLiteral("pw")}});
    }
    void showTab(const char *name)
    {
        auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        pages->setCurrentWidget(form.findChild<QWidget *>(QString::fromLatin1(name)));
    }
    void fillServerTab(const QString &driverId, const QString &host, const QString &port)
    {
        const bool pg = driverId == QStringLiteral("PG");
        showTab(pg ? "TabSheetPG" : "TabSheetMySQL");
        const QByteArray prefix = pg ? "edtPG" : "edtMySQL";
        set(prefix + "Server", host);
        set(prefix + "Port", port);
        set(prefix + "Database", QStringLiteral("quillon"));
        set(prefix + "User", QStringLiteral("quillon"));
        set(prefix + "Password", QStringLiteral("quillon_pw"));
    }
    void fillOdbcTab(const QString &dataSource, const QString &user, const QString &password)
    {
        showTab("TabSheetODBC");
        form.findChild<QComboBox *>(QStringLiteral("edtODBCNome"))->setEditText(dataSource);
        set("edtODBCUser", user);
        set("edtODBCPassword", password);
    }
    void fillFirebirdTab(const QString &database)
    {
        showTab("TabSheetInterbase");
        set("edtInterbaseFileName", database);
        set("edtInterbaseUser", QStringLiteral("QUILLON"));
        set("edtInterbasePassword", QStringLiteral("quillon_pw"));
    }
    // Through the server's own tab, or through the ODBC tab and the server's data source.
    void connectTo(const Server &s, bool throughOdbc = false)
    {
        if (throughOdbc)
            fillOdbcTab(s.odbcDsn, QStringLiteral("quillon"), QStringLiteral("quillon_pw"));
        else if (s.driverId == QStringLiteral("IB"))
            fillFirebirdTab(firebirdDatabase());
        else
            fillServerTab(s.driverId, QStringLiteral("127.0.0.1"), s.port);
        form.actConnectDBExecute();
    }

    // The log's entries without their time stamps; a message of several lines (ODBC's diagnostic
    // records) is one entry.
    QStringList lines() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d\\d:\\d\\d:\\d\\d "));
        QStringList result;
        for (QString line : log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (stamp.match(line).hasMatch() || result.isEmpty())
                result << line.remove(stamp);
            else
                result.last() += QLatin1Char('\n') + line;
        }
        return result;
    }
    int mark() const { return int(lines().size()); }
    QStringList linesSince(int mark) const { return lines().mid(mark); }

    void open(const QString &text)
    {
        editor->setText(text);
        form.actOpenSQLExecute();
    }
    void exec(const QString &text)
    {
        editor->setText(text);
        form.actExecSQLExecute();
    }
    int rows() const { return grid->model()->rowCount(); }
    QString cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }

    // The window still works: a new statement opens and shows its row. fromDual: what a one-row
    // SELECT needs after its list on the kind (Firebird's " FROM RDB$DATABASE").
    bool opensAStatement(const QString &fromDual = {})
    {
        open(QStringLiteral("SELECT 41 + 1") + fromDual);
        return rows() == 1 && cell(0, 0) == QStringLiteral("42");
    }
};

// Clicks Cancel in the Working box; how long the click took, in milliseconds, or -1 when no box shows.
qint64 pressCancel()
{
    qint64 pressMs = -1;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != ui::WorkingBox::boxName())
            continue;
        QElapsedTimer press;
        press.start();
        QTest::mouseClick(top->findChild<QPushButton *>(ui::WorkingBox::cancelButtonName()), Qt::LeftButton);
        pressMs = press.elapsed();
    }
    return pressMs;
}

// Runs action when the Working box shows, that is once the statement has been running a while.
class WhenWorkingBoxShows : public QObject
{
public:
    explicit WhenWorkingBoxShows(std::function<void()> action) : m_action(std::move(action))
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == ui::WorkingBox::boxName() && top->isVisible()) {
                    m_poll.stop();
                    fired = true;
                    m_action();
                    return;
                }
            }
        });
        m_poll.start();
    }
    bool fired = false;

private:
    std::function<void()> m_action;
    QTimer m_poll;
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray oldContent("contenuto di prima\r\n");

// The one error line the window wrote between the first and last line it always writes; fails the
// calling test when there is not exactly one, or it is blank.
QString onlyErrorLine(const QStringList &added, const QString &firstLine, const QString &lastLine)
{
    if (added.size() != 3 || added.first() != firstLine || added.last() != lastLine || added.at(1).trimmed().isEmpty())
        return {};
    return added.at(1);
}

// A tmpfs of a few pages mounted on a temporary folder, for a full or read-only disk.
class TinyDisk
{
public:
    explicit TinyDisk(const QString &options)
    {
        m_ok = ::mount("tmpfs", qPrintable(m_dir.path()), "tmpfs", 0, qPrintable(options)) == 0;
    }
    ~TinyDisk()
    {
        if (m_ok)
            ::umount(qPrintable(m_dir.path()));
    }
    bool mounted() const { return m_ok; }
    bool makeReadOnly() { return ::mount(nullptr, qPrintable(m_dir.path()), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void serverKilledDuringOpen_data() { addServerRows(); }
    void serverKilledDuringOpen();
    void serverKilledWhileTheGridFetches_data() { addServerRows(); }
    void serverKilledWhileTheGridFetches();
    // Firebird's readers never wait for a lock, so nothing holds a count there long enough.
    void serverKilledDuringCount_data() { addServerRows(false); }
    void serverKilledDuringCount();
    void serverKilledDuringSave_data() { addServerRows(); }
    void serverKilledDuringSave();
    void sessionEndedBetweenStatements_data();
    void sessionEndedBetweenStatements();
    void serverThatNeverAnswers_data();
    void serverThatNeverAnswers();
    void cancelOnAFrozenServerLeavesTheWindowFree_data();
    void cancelOnAFrozenServerLeavesTheWindowFree();
    void cancelEndsAnOpenWhileTheServerStaysFrozen_data();
    void cancelEndsAnOpenWhileTheServerStaysFrozen();
    void passwordFilterHidesOnlyThePassword_data();
    void passwordFilterHidesOnlyThePassword();
    void sqlServerFieldsCannotAddSettings_data();
    void sqlServerFieldsCannotAddSettings();
    void postgresFieldsReachTheServerWhole();
    void sqlServerReadOnlySendsNoWrite();
    void sqlServerCancelEndsTheStatement_data();
    void sqlServerCancelEndsTheStatement();
    void unsafeFieldValuesAreRefusedBeforeConnecting_data();
    void unsafeFieldValuesAreRefusedBeforeConnecting();
    void mariaDbOdbcTextKeepsItsLastCharacter();
    void unreadableAccessFileFailsAtConnect_data();
    void unreadableAccessFileFailsAtConnect();
    void saveToAFullOrReadOnlyDisk_data();
    void saveToAFullOrReadOnlyDisk();

private:
    bool restart(const QString &kind) { return faultServer(QStringLiteral("start"), kind); }

    IsolatedSettings m_settings;
    QTemporaryDir m_dir;
};

void FaultsTest::initTestCase()
{
    ui::setUpApplication();
    QVERIFY(m_dir.isValid());
    QVERIFY2(faultServer(QStringLiteral("start"), QStringLiteral("pg")), "the private PostgreSQL server did not start");
    QVERIFY2(faultServer(QStringLiteral("start"), QStringLiteral("my")), "the private MariaDB server did not start");
    QVERIFY2(faultServer(QStringLiteral("start"), QStringLiteral("fb")), "the private Firebird server did not start");
    // Data sources for the private servers, beside the shared ones, in a user file of this run.
    testservers::exportClientEnvironment();
    QByteArray sources;
    if (QFile shared(qEnvironmentVariable("ODBCINI")); shared.open(QIODevice::ReadOnly))
        sources = shared.readAll();
    sources += QStringLiteral("\n[%1]\nDriver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = %2\nDatabase = quillon\n"
                              "\n[%3]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = %4\nDatabase = quillon\n")
                   .arg(postgres.odbcDsn, postgres.port, mariadb.odbcDsn, mariadb.port)
                   .toUtf8();
    QFile own(m_dir.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(own.open(QIODevice::WriteOnly) && own.write(sources) == sources.size());
    own.close();
    qputenv("ODBCINI", QFile::encodeName(own.fileName()));
    dal::ParamList params;
    params.add(QStringLiteral("Database"), firebirdDatabase());
    params.add(QStringLiteral("User_Name"), QStringLiteral("QUILLON"));
    params.add(QStringLiteral("Password"), QStringLiteral("quillon_pw"));
    const auto made = dbErrorOf([&] {
        auto side = openSide(QStringLiteral("IB"), params);
        execOn(*side, QStringLiteral("CREATE OR ALTER PROCEDURE fault_rows RETURNS (g INTEGER, label VARCHAR(20)) AS\n"
                                     "BEGIN\n  g = 0;\n  WHILE (g < 3000000) DO BEGIN\n"
                                     "    g = g + 1;\n    label = 'row ' || g;\n    SUSPEND;\n  END\nEND"));
    });
    QVERIFY2(!made, made ? qPrintable(made->message()) : "");
}

void FaultsTest::init()
{
    m_settings.reset();
}

void FaultsTest::cleanupTestCase()
{
    faultServer(QStringLiteral("stop"), QStringLiteral("pg"));
    faultServer(QStringLiteral("stop"), QStringLiteral("my"));
    faultServer(QStringLiteral("stop"), QStringLiteral("fb"));
}

void FaultsTest::serverKilledDuringOpen()
{
    QFETCH(QString, kind);
    QVERIFY(restart(kind));  // whatever an earlier failure left behind
    const Server &s = server(kind);
    Window w;
    w.connectTo(s);
    QVERIFY2(w.connection->connected(), qPrintable(w.lines().join(QLatin1Char('\n'))));

    bool killed = false;
    WhenWorkingBoxShows killer([&] { killed = faultServer(QStringLiteral("kill"), kind); });
    const int mark = w.mark();
    QElapsedTimer guard;
    guard.start();
    w.open(s.sleep);
    QVERIFY(killer.fired && killed);
    QVERIFY2(guard.elapsed() < hangGuardMs, "the Open outlived the server by far");
    const QStringList added = w.linesSince(mark);
    const QString error = onlyErrorLine(added, QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Sql NON aperto."));
    QVERIFY2(!error.isEmpty(), qPrintable(added.join(QLatin1Char('\n'))));

    // With the server still down, the next statement fails at once with a message of its own.
    const int downMark = w.mark();
    guard.restart();
    QVERIFY(!w.opensAStatement(s.fromDual));
    QVERIFY2(guard.elapsed() < hangGuardMs, "a statement against a dead server hung");
    const QStringList down = w.linesSince(downMark);
    const QString downError = onlyErrorLine(down, QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Sql NON aperto."));
    QVERIFY2(!downError.isEmpty(), qPrintable(down.join(QLatin1Char('\n'))));
    // The window still shows itself connected, so "not open" would explain nothing: the reason the
    // server cannot be reached must show.
    QVERIFY2(downError != QStringLiteral("Connessione non aperta."), qPrintable(downError));

    // Once it is back, the same window carries on without a new Connect.
    QVERIFY(restart(kind));
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
}

void FaultsTest::serverKilledWhileTheGridFetches()
{
    QFETCH(QString, kind);
    QVERIFY(restart(kind));  // whatever an earlier failure left behind
    const Server &s = server(kind);
    Window w;
    w.connectTo(s);
    w.open(s.manyRows);
    const int firstPacket = w.rows();
    QVERIFY2(firstPacket > 0 && firstPacket < 3000000, qPrintable(w.lines().join(QLatin1Char('\n'))));

    QVERIFY(faultServer(QStringLiteral("kill"), kind));
    const int mark = w.mark();
    QElapsedTimer guard;
    guard.start();
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QVERIFY2(guard.elapsed() < hangGuardMs, "the fetch outlived the server by far");

    const QStringList added = w.linesSince(mark);
    QCOMPARE(added.size(), 1);
    QVERIFY2(!added.first().trimmed().isEmpty(), "the failure was logged as a blank line");
    // The rows that had arrived stay; they are still a prefix of the result.
    QVERIFY(w.rows() >= firstPacket);
    QVERIFY(w.rows() < 3000000);
    QCOMPARE(w.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(w.cell(w.rows() - 1, 1), QStringLiteral("row %1").arg(w.rows()));
    // Nothing more is asked of the dead result.
    QVERIFY(!w.grid->model()->canFetchMore({}));

    QVERIFY(restart(kind));
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
}

void FaultsTest::serverKilledDuringCount()
{
    QFETCH(QString, kind);
    QVERIFY(restart(kind));  // whatever an earlier failure left behind
    const Server &s = server(kind);
    dal::ParamList params;
    params.add(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    params.add(QStringLiteral("Port"), s.port);
    params.add(QStringLiteral("Database"), QStringLiteral("quillon"));
    params.add(QStringLiteral("User_Name"), QStringLiteral("quillon"));
    params.add(QStringLiteral("Password"), QStringLiteral("quillon_pw"));
    // Three tables; another session holds the second one locked, so counting it waits until the
    // server dies under it.
    {
        auto setup = openSide(s.driverId, params);
        for (const char *table : {"fc_a", "fc_b", "fc_c"}) {
            execOn(*setup, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
            execOn(*setup, QStringLiteral("CREATE TABLE %1 (n INTEGER)").arg(QLatin1String(table)));
            execOn(*setup, QStringLiteral("INSERT INTO %1 VALUES (1), (2), (3)").arg(QLatin1String(table)));
        }
    }
    auto locker = openSide(s.driverId, params);
    if (kind == QStringLiteral("pg")) {
        execOn(*locker, QStringLiteral("BEGIN"));
        execOn(*locker, QStringLiteral("LOCK TABLE fc_b IN ACCESS EXCLUSIVE MODE"));
    } else {
        execOn(*locker, QStringLiteral("LOCK TABLES fc_b WRITE"));
    }

    Window w;
    w.connectTo(s);
    bool killed = false;
    WhenWorkingBoxShows killer([&] { killed = faultServer(QStringLiteral("kill"), kind); });
    const int mark = w.mark();
    QElapsedTimer guard;
    guard.start();
    w.form.findChild<QAction *>(QStringLiteral("actMetaInfoCount"))->trigger();
    QVERIFY(killer.fired && killed);
    QVERIFY2(guard.elapsed() < hangGuardMs, "Count outlived the server by far");
    locker.reset();

    const QStringList added = w.linesSince(mark);
    QVERIFY2(added.size() == 3, qPrintable(added.join(QLatin1Char('\n'))));
    QCOMPARE(added.at(0), QStringLiteral("Tabelle con almeno un record:"));
    QVERIFY2(added.at(1).startsWith(QStringLiteral("  fc_a ")), qPrintable(added.at(1)));
    QVERIFY2(!added.at(2).trimmed().isEmpty() && !added.at(2).startsWith(QStringLiteral("  fc_c")), qPrintable(added.at(2)));
    // The commands the walk turned off are back.
    QVERIFY(w.form.findChild<QAction *>(QStringLiteral("actMetaInfoCount"))->isEnabled());

    QVERIFY(restart(kind));
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
}

void FaultsTest::serverKilledDuringSave()
{
    QFETCH(QString, kind);
    QVERIFY(restart(kind));  // whatever an earlier failure left behind
    const Server &s = server(kind);
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("risultato.txt"));
    writeFile(path, oldContent);

    Window w;
    w.connectTo(s);
    w.open(s.manyRows);
    QVERIFY2(w.rows() > 0, qPrintable(w.lines().join(QLatin1Char('\n'))));

    // The save has begun once it has fetched rows beyond those the grid had; kill the server then.
    // (The file being written may have no name yet: Linux lets it stay unnamed until it is complete.)
    const auto *query = w.form.findChild<dal::Query *>(QStringLiteral("qry"));
    const qsizetype shown = query->recordCount();
    bool killed = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (query->recordCount() > shown) {
            poll.stop();
            killed = faultServer(QStringLiteral("kill"), kind);
        }
    });
    poll.start();
    const int mark = w.mark();
    w.prompts.expectSaveFile(path);
    w.prompts.expectError();
    QElapsedTimer guard;
    guard.start();
    w.form.actSaveResultExecute();
    QVERIFY2(killed, qPrintable(w.lines().join(QLatin1Char('\n'))));
    QVERIFY2(guard.elapsed() < hangGuardMs, "Save result outlived the server by far");

    QVERIFY(w.prompts.allAnswered());
    QVERIFY2(!w.prompts.questions().constLast().text.trimmed().isEmpty(), "an empty message");
    QCOMPARE(w.linesSince(mark), QStringList());
    QCOMPARE(fileBytes(path), oldContent);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("risultato.txt")}));

    QVERIFY(restart(kind));
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
}

void FaultsTest::sessionEndedBetweenStatements_data()
{
    // The shared servers serve here: only the window's own session is ended, from a second link.
    QTest::addColumn<QString>("driverId");
    QTest::addColumn<dal::ParamList>("params");
    QTest::addColumn<QString>("ownSession");
    QTest::addColumn<QString>("endSession");
    QTest::addColumn<QString>("sideDriverId");
    QTest::addColumn<dal::ParamList>("sideParams");
    QTest::newRow("PostgreSQL") << postgres.driverId << testservers::postgres() << postgres.ownSession
                                << postgres.endSession << postgres.driverId << testservers::postgres();
    QTest::newRow("MariaDB") << mariadb.driverId << testservers::mariadb() << mariadb.ownSession << mariadb.endSession
                             << mariadb.driverId << testservers::mariadb();
    dal::ParamList firebird;
    firebird.add(QStringLiteral("Database"), QStringLiteral("127.0.0.1/%1:%2/fb/data/quillon.fdb")
                                                 .arg(testservers::env("QUILLON_TEST_FB_PORT", QStringLiteral("53050")),
                                                      testservers::servicesDir()));
    firebird.add(QStringLiteral("User_Name"), QStringLiteral("QUILLON"));
    firebird.add(QStringLiteral("Password"), QStringLiteral("quillon_pw"));
    QTest::newRow("Firebird server") << QStringLiteral("IB") << firebird
                                     << QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")
                                     << QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1")
                                     << QStringLiteral("IB") << firebird;
    testservers::exportClientEnvironment();
    dal::ParamList odbc;
    odbc.add(QStringLiteral("DataSource"), testservers::odbcPostgresDsn());
    odbc.add(QStringLiteral("User_Name"), testservers::postgres().value(QStringLiteral("User_Name")));
    odbc.add(QStringLiteral("Password"), testservers::postgres().value(QStringLiteral("Password")));
    QTest::newRow("ODBC to PostgreSQL") << QStringLiteral("ODBC") << odbc << postgres.ownSession << postgres.endSession
                                        << postgres.driverId << testservers::postgres();
}

void FaultsTest::sessionEndedBetweenStatements()
{
    QFETCH(QString, driverId);
    QFETCH(dal::ParamList, params);
    QFETCH(QString, ownSession);
    QFETCH(QString, endSession);
    QFETCH(QString, sideDriverId);
    QFETCH(dal::ParamList, sideParams);
    const auto value = [&params](const char *name) { return params.value(QString::fromLatin1(name)); };
    Window w;
    if (driverId == QStringLiteral("IB")) {
        w.showTab("TabSheetInterbase");
        w.set("edtInterbaseFileName", value("Database"));
        w.set("edtInterbaseUser", value("User_Name"));
        w.set("edtInterbasePassword", value("Password"));
    } else if (driverId == QStringLiteral("ODBC")) {
        w.fillOdbcTab(value("DataSource"), value("User_Name"), value("Password"));
    } else {
        w.fillServerTab(driverId, value("Server"), value("Port"));
    }
    w.form.actConnectDBExecute();
    w.open(ownSession);
    QVERIFY2(w.rows() == 1, qPrintable(w.lines().join(QLatin1Char('\n'))));
    const QString session = w.cell(0, 0);

    auto side = openSide(sideDriverId, sideParams);
    execOn(*side, endSession.arg(session));
    side.reset();

    // The next statement runs on a new session, and the window says nothing of the old one's end
    // because nothing was lost.
    const int mark = w.mark();
    w.open(ownSession);
    const QStringList added = w.linesSince(mark);
    QVERIFY2(added.size() == 2 && added.last().startsWith(QStringLiteral("Sql aperto.")), qPrintable(added.join(QLatin1Char('\n'))));
    QCOMPARE(w.rows(), 1);
    QVERIFY(w.cell(0, 0) != session);
}

void FaultsTest::serverThatNeverAnswers_data()
{
    QTest::addColumn<QString>("driverId");
    QTest::newRow("PostgreSQL") << QStringLiteral("PG");
    QTest::newRow("MariaDB") << QStringLiteral("MySQL");
    QTest::newRow("Firebird") << QStringLiteral("IB");
    QTest::newRow("SQL Server through ODBC") << QStringLiteral("MSSQL");
}

void FaultsTest::serverThatNeverAnswers()
{
    QFETCH(QString, driverId);
    // Connections are accepted by the system's backlog and never read from.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(silent.serverPort());

    Window w;
    if (driverId == QStringLiteral("IB")) {
        w.showTab("TabSheetInterbase");
        w.set("edtInterbaseFileName", QStringLiteral("127.0.0.1/%1:/var/tmp/nessuno.fdb").arg(port));
        w.set("edtInterbaseUser", QStringLiteral("SYSDBA"));
        w.set("edtInterbasePassword", QStringLiteral("masterkey"));
    } else if (driverId == QStringLiteral("MSSQL")) {
        w.showTab("TabSheetMSSQL");
        w.set("edtMSSQLServer", QStringLiteral("127.0.0.1,%1").arg(port));
        w.set("edtMSSQLdatabase", QStringLiteral("quillon"));
        w.set("edtMSSQLUser", QStringLiteral("quillon"));
        w.set("edtMSSQLPassword", QStringLiteral("quillon_pw"));
    } else {
        w.fillServerTab(driverId, QStringLiteral("127.0.0.1"), port);
    }
    const int mark = w.mark();
    QElapsedTimer guard;
    guard.start();
    w.form.actConnectDBExecute();
    QVERIFY2(guard.elapsed() < hangGuardMs, "Connect waited on a silent server far past the login timeout");
    QVERIFY(!w.connection->connected());
    const QStringList added = w.linesSince(mark);
    QVERIFY2(added.size() == 1 && !added.first().startsWith(QStringLiteral("Connessione aperta")),
             qPrintable(added.join(QLatin1Char('\n'))));
    QVERIFY(!added.first().contains(QStringLiteral("quillon_pw")));
    QVERIFY(w.form.findChild<QAction *>(QStringLiteral("actConnectDB"))->isEnabled());
    QVERIFY(w.form.findChild<QAction *>(QStringLiteral("actOpenSQL"))->isEnabled());
}

// The pid file of a private server's main process.
QString serverPidFile(const QString &kind)
{
    if (kind == QStringLiteral("pg"))
        return QStringLiteral("%1/pg/data/postmaster.pid").arg(faultServersDir());
    if (kind == QStringLiteral("my"))
        return QStringLiteral("%1/my/mysqld.pid").arg(faultServersDir());
    return QStringLiteral("%1/fb.pid").arg(faultServersDir());
}

bool serverStopped(const QString &kind)
{
    QFile pidFile(serverPidFile(kind));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    QFile state(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pidFile.readLine().trimmed())));
    return state.open(QIODevice::ReadOnly) && state.readAll().contains(") T ");  // T: stopped
}

void FaultsTest::cancelOnAFrozenServerLeavesTheWindowFree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughOdbc");
    QTest::newRow("PostgreSQL") << QStringLiteral("pg") << false;
    QTest::newRow("MariaDB") << QStringLiteral("my") << false;
    QTest::newRow("Firebird server") << QStringLiteral("fb") << false;
    QTest::newRow("ODBC to PostgreSQL") << QStringLiteral("pg") << true;
    QTest::newRow("ODBC to MariaDB") << QStringLiteral("my") << true;
}

void FaultsTest::cancelOnAFrozenServerLeavesTheWindowFree()
{
    // PostgreSQL's cancel request and MariaDB's KILL QUERY each open a connection of their own and
    // wait for the server's answer (so do psqlodbc's and MariaDB Connector/ODBC's SQLCancel);
    // Firebird's goes over the open link.
    QFETCH(QString, kind);
    QFETCH(bool, throughOdbc);
    const Server &s = server(kind);
    QVERIFY(restart(s.kind));
    Window w;
    w.connectTo(s, throughOdbc);
    QVERIFY2(w.connection->connected(), qPrintable(w.lines().join(QLatin1Char('\n'))));

    // Cancel is pressed once the server stops answering; the test thaws it only after the press
    // returns. Should the press block, a thaw from outside ends the wait and the test fails.
    bool pressReturnedWhileFrozen = false;
    qint64 pressMs = -1;
    WhenWorkingBoxShows cancel([&] {
        QVERIFY(faultServer(QStringLiteral("freeze"), s.kind));
        QProcess::startDetached(QStringLiteral("bash"),
                                {QStringLiteral("-c"), QStringLiteral("sleep 30; '%1/scripts/fault-server.sh' thaw %2")
                                                           .arg(testservers::sourceDir(), s.kind)});
        pressMs = pressCancel();
        // A thaw already done from outside means the press was held until then.
        pressReturnedWhileFrozen = pressMs >= 0 && serverStopped(s.kind);
        QVERIFY(faultServer(QStringLiteral("thaw"), s.kind));
    });
    const int mark = w.mark();
    w.open(s.sleep);
    QVERIFY(cancel.fired);
    QVERIFY2(pressReturnedWhileFrozen, "Cancel held the window until the server answered");
    // The window answers a press within a second whatever the server does: what the user is promised.
    QVERIFY2(pressMs >= 0 && pressMs < 1000, qPrintable(QStringLiteral("the press took %1 ms").arg(pressMs)));
    QCOMPARE(w.linesSince(mark), QStringList({QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Operation aborted"),
                                              QStringLiteral("Sql NON aperto.")}));
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
}

void FaultsTest::cancelEndsAnOpenWhileTheServerStaysFrozen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughOdbc");
    QTest::addColumn<QString>("stillSleeping");  // counts the sessions of others still in the statement
    const QString pgSleeping = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep(60)%' "
                                              "AND state = 'active' AND pid <> pg_backend_pid()");
    const QString mariaDbSleeping =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT SLEEP(60)%'");
    QTest::newRow("PostgreSQL") << QStringLiteral("pg") << false << pgSleeping;
    QTest::newRow("MariaDB") << QStringLiteral("my") << false << mariaDbSleeping;
    QTest::newRow("Firebird server") << QStringLiteral("fb") << false
                                     << QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                                       "AND MON$SQL_TEXT LIKE 'SELECT COUNT(*) FROM RDB$TYPES a,%' "
                                                       "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    // psqlodbc's and MariaDB's SQLCancel send their request over a new connection and wait for an
    // answer that a stopped server never gives.
    QTest::newRow("ODBC to PostgreSQL") << QStringLiteral("pg") << true << pgSleeping;
    QTest::newRow("ODBC to MariaDB") << QStringLiteral("my") << true << mariaDbSleeping;
}

void FaultsTest::cancelEndsAnOpenWhileTheServerStaysFrozen()
{
    // Neither PostgreSQL's cancel request, MariaDB's KILL QUERY nor Firebird's cancel can reach a
    // server that has stopped answering: the statement's own link is given up instead, and the Open
    // ends while the server is still stopped.
    QFETCH(QString, kind);
    QFETCH(bool, throughOdbc);
    QFETCH(QString, stillSleeping);
    const Server &s = server(kind);
    QVERIFY(restart(s.kind));
    Window w;
    w.connectTo(s, throughOdbc);
    QVERIFY2(w.connection->connected(), qPrintable(w.lines().join(QLatin1Char('\n'))));
    WhenWorkingBoxShows cancel([&] {
        QVERIFY(faultServer(QStringLiteral("freeze"), s.kind));
        QProcess::startDetached(QStringLiteral("bash"),
                                {QStringLiteral("-c"), QStringLiteral("sleep 30; '%1/scripts/fault-server.sh' thaw %2")
                                                           .arg(testservers::sourceDir(), s.kind)});
        pressCancel();
    });
    const int mark = w.mark();
    w.open(s.sleep);
    const bool endedWhileFrozen = serverStopped(s.kind);
    QVERIFY(faultServer(QStringLiteral("thaw"), s.kind));
    QVERIFY(cancel.fired);
    QVERIFY2(endedWhileFrozen, "the Open waited for the server to come back");
    QCOMPARE(w.linesSince(mark), QStringList({QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Operation aborted"),
                                              QStringLiteral("Sql NON aperto.")}));
    // Back again, the window opens a new link by itself, and the cancelled statement is gone from
    // the server: no session of ours still sleeps there.
    QVERIFY2(w.opensAStatement(s.fromDual), qPrintable(w.lines().join(QLatin1Char('\n'))));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            w.open(stillSleeping);
            return w.rows() == 1 && w.cell(0, 0) == QStringLiteral("0");
        }(),
        10000);
}

void FaultsTest::passwordFilterHidesOnlyThePassword_data()
{
    // The shared servers: a refused login tells what the server heard, and only the password goes.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<dal::ParamList>("params");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expectedEnd");
    QTest::newRow("MariaDB says a password was used") << "TabSheetMySQL" << "edtMySQL" << testservers::mariadb()
                                                     << QStringLiteral("quillon")
                                                     << QStringLiteral("(using password: YES)");
    // The server names the user it was given: the whole value, nothing read as an option.
    QTest::newRow("MariaDB user with quotes, semicolons and braces")
        << "TabSheetMySQL" << "edtMySQL" << testservers::mariadb() << QStringLiteral("a\"b;c=d{e}} port=14331")
        << QStringLiteral("for user 'a\"b;c=d{e}} port=14331'@'127.0.0.1' (using password: YES)");
    QTest::newRow("PostgreSQL user holding password=")
        << "TabSheetPG" << "edtPG" << testservers::postgres() << QStringLiteral("quillon password=x")
        << QStringLiteral("for user \"quillon password=x\"");
}

void FaultsTest::passwordFilterHidesOnlyThePassword()
{
    QFETCH(QString, tab);
    QFETCH(QString, prefix);
    QFETCH(dal::ParamList, params);
    QFETCH(QString, user);
    QFETCH(QString, expectedEnd);
    const QString wrongPassword = QStringLiteral("not-the-password-9a");
    Window w;
    const QByteArray p = prefix.toLatin1();
    const QStringList added = w.connectWith(tab.toLatin1().constData(),
                                            {{QByteArray(p + "Server").constData(), params.value(QStringLiteral("Server"))},
                                             {QByteArray(p + "Port").constData(), params.value(QStringLiteral("Port"))},
                                             {QByteArray(p + "Database").constData(), params.value(QStringLiteral("Database"))},
                                             {QByteArray(p + "User").constData(), user},
                                             {QByteArray(p + "Password").constData(), wrongPassword}});
    QVERIFY(!w.connection->connected());
    QVERIFY2(added.size() == 1 && added.first().endsWith(expectedEnd), qPrintable(added.join(QLatin1Char('\n'))));
    QVERIFY(!added.first().contains(wrongPassword));
}

void FaultsTest::sqlServerFieldsCannotAddSettings_data()
{
    QTest::addColumn<QString>("port");  // empty: the real listener's
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");  // empty: the values must reach the server whole
    const QString braceRefused = QStringLiteral("Il campo %1 contiene il carattere '}', che il driver FreeTDS non può trasmettere.");
    QTest::newRow("user closing its braces early")
        << QString() << "quillon" << "sa};PORT=14331;UID={x" << "pw" << braceRefused.arg("Utente");
    QTest::newRow("database with a doubled brace")
        << QString() << "m}};PORT=14331;X={" << "sa" << "pw" << braceRefused.arg("Database");
    QTest::newRow("password with a brace")
        << QString() << "quillon" << "sa" << "p}w;PORT=14331" << braceRefused.arg("Password");
    QTest::newRow("password beyond what FreeTDS sends") << QString() << "quillon" << "sa" << QString(129, QLatin1Char('p'))
        << QStringLiteral("Il campo Password supera i 128 caratteri che il driver FreeTDS può trasmettere.");
    QTest::newRow("user of 10000 characters") << QString() << "quillon" << QString(10000, QLatin1Char('u')) << "pw"
        << QStringLiteral("Il campo Utente supera i 128 caratteri che il driver FreeTDS può trasmettere.");
    QTest::newRow("semicolons, equals signs, quotes, opening braces")
        << QString() << "d;PORT=14331;b" << "sa;PORT=14331;UID=x" << QStringLiteral("p;PORT=14331'\"{w") << QString();
    QTest::newRow("a line break, tabs, non-ASCII, the longest password")
        << QString() << QStringLiteral("dati\nü") << QStringLiteral("utente\tè")
        << QString(126, QLatin1Char('x')) + QStringLiteral("😀") << QString();
    // 79867 is 14331 modulo 65536.
    QTest::newRow("port beyond 65535") << "79867" << "quillon" << "sa" << "pw"
                                       << QStringLiteral("Il campo Server indica una porta non valida: \"79867\".");
}

void FaultsTest::sqlServerFieldsCannotAddSettings()
{
    QFETCH(QString, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    // FreeTDS is heard where it really connects: the port in Server, or the one a field names.
    LoginListener server(LoginListener::Protocol::Tds);
    LoginListener smuggled(LoginListener::Protocol::Tds, 14331);
    QVERIFY(server.listening());
    QVERIFY2(smuggled.listening(), "port 14331 is taken");

    Window w;
    const QStringList added = w.connectWith("TabSheetMSSQL", {{"edtMSSQLServer", QStringLiteral("127.0.0.1,%1").arg(port.isEmpty() ? QString::number(server.port()) : port)},
                                                              {"edtMSSQLdatabase", database},
                                                              {"edtMSSQLUser", user},
                                                              {"edtMSSQLPassword", password}});
    QVERIFY(!w.connection->connected());
    QCOMPARE(smuggled.connections(), 0);
    if (!refusal.isEmpty()) {
        QCOMPARE(added, QStringList({refusal}));
        QCOMPARE(server.connections(), 0);
        return;
    }
    QVERIFY2(added.size() == 1 && !added.first().contains(password), qPrintable(added.join(QLatin1Char('\n'))));
    const QList<LoginListener::Login> logins = server.logins();
    QVERIFY2(!logins.isEmpty(), "FreeTDS never logged in where Server says");
    for (const LoginListener::Login &login : logins) {
        QCOMPARE(login.value(QStringLiteral("user")), w.text("edtMSSQLUser"));
        QCOMPARE(login.value(QStringLiteral("database")), w.text("edtMSSQLdatabase"));
        QCOMPARE(login.value(QStringLiteral("password")), w.text("edtMSSQLPassword"));
        QCOMPARE(login.value(QStringLiteral("user")), user);
        QCOMPARE(login.value(QStringLiteral("password")), password);
    }
}

void FaultsTest::sqlServerReadOnlySendsNoWrite()
{
    // No SQL Server runs here, and T-SQL has no read-only transaction: Read only there is the text
    // refused before it is sent. FreeTDS talks to a listener that takes its login and records every
    // batch that reaches it.
    LoginListener server(LoginListener::Protocol::TdsSession);
    QVERIFY(server.listening());
    Window w;
    QVERIFY(w.form.findChild<QCheckBox *>(QStringLiteral("edtMSSQLReadOnly"))->isChecked());
    const QStringList connected = w.connectToSqlServerOn(server.port());
    QVERIFY2(w.connection->connected(), qPrintable(connected.join(QLatin1Char('\n'))));
    const QStringList atConnect = server.batches();

    // Texts the window's own check takes for queries, which only the Read only check stops.
    for (const QString &text : {QStringLiteral("SELECT 1 DELETE FROM t"), QStringLiteral("SELECT 1 UPDATE t SET a = 1"),
                                QStringLiteral("SELECT * INTO copy_t FROM t"), QStringLiteral("SELECT 1 EXEC sp_configure 'x', 1"),
                                QStringLiteral("SELECT n FROM (SELECT 1 AS n) c; DROP TABLE t"),
                                QStringLiteral("SELECT 1 /* /* */ ' */ TRUNCATE TABLE t --'")}) {
        const int mark = w.mark();
        w.open(text);
        const QStringList added = w.linesSince(mark);
        QVERIFY2(added.size() == 3 && added.at(1).startsWith(QStringLiteral("Read only: ")), qPrintable(text + QStringLiteral(": ") + added.join(QLatin1Char('\n'))));
    }
    // Not even the link's probe: a refusal says nothing of the link.
    QCOMPARE(server.batches(), atConnect);

    // A query goes as typed, and Exec writes.
    w.open(QStringLiteral("SELECT a, [delete] FROM t"));
    w.exec(QStringLiteral("DELETE FROM t"));
    QCOMPARE(server.batches().mid(atConnect.size()), QStringList({QStringLiteral("SELECT a, [delete] FROM t"), QStringLiteral("DELETE FROM t")}));
}

void FaultsTest::sqlServerCancelEndsTheStatement_data()
{
    QTest::addColumn<bool>("deaf");
    QTest::newRow("server acknowledges the cancel") << false;
    QTest::newRow("server stopped answering") << true;
}

void FaultsTest::sqlServerCancelEndsTheStatement()
{
    // FreeTDS's cancel is an attention on the statement's own link: a server that no longer reads
    // never acknowledges it, and the link is given up instead.
    QFETCH(bool, deaf);
    LoginListener server(LoginListener::Protocol::TdsSession);
    QVERIFY(server.listening());
    server.holdBatchesHolding(QStringLiteral("held"), deaf);
    Window w;
    const QStringList connected = w.connectToSqlServerOn(server.port());
    QVERIFY2(w.connection->connected(), qPrintable(connected.join(QLatin1Char('\n'))));
    qint64 pressMs = -1;
    WhenWorkingBoxShows cancel([&] { pressMs = pressCancel(); });
    const int mark = w.mark();
    w.open(QStringLiteral("SELECT 'held'"));
    QVERIFY(cancel.fired);
    QVERIFY2(pressMs >= 0 && pressMs < 1000, qPrintable(QStringLiteral("the press took %1 ms").arg(pressMs)));
    QCOMPARE(w.linesSince(mark), QStringList({QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Operation aborted"),
                                              QStringLiteral("Sql NON aperto.")}));
    // The next statement reaches the server, over a new link where the old one was given up.
    w.open(QStringLiteral("SELECT 'next'"));
    QCOMPARE(server.batches().last(), QStringLiteral("SELECT 'next'"));
    QCOMPARE(server.logins().size(), deaf ? 2 : 1);
    // Ended by the window, not by the listener giving up on a silent client.
    QCOMPARE(server.heldEnds(), QStringList({deaf ? QStringLiteral("closed by the client") : QStringLiteral("acknowledged")}));
}

void FaultsTest::postgresFieldsReachTheServerWhole()
{
    // libpq takes keywords and values apart: whatever the fields hold arrives as typed.
    LoginListener server(LoginListener::Protocol::Postgres);
    LoginListener smuggled(LoginListener::Protocol::Postgres, 14331);
    QVERIFY(server.listening());
    QVERIFY2(smuggled.listening(), "port 14331 is taken");
    const QString hostile = QStringLiteral("a'b\"c{d}e;f=g port=14331 \\h\ni");
    const QString user = hostile + QString(10000 - hostile.size(), QLatin1Char('u'));
    const QString password = QString(10000 - hostile.size(), QLatin1Char('p')) + hostile;
    const QString database = QStringLiteral("host=127.0.0.1 port=14331 dbname=x") + hostile;

    Window w;
    const QStringList added = w.connectWith("TabSheetPG", {{"edtPGServer", QStringLiteral("127.0.0.1")},
                                                           {"edtPGPort", QString::number(server.port())},
                                                           {"edtPGDatabase", database},
                                                           {"edtPGUser", user},
                                                           {"edtPGPassword", password}});
    QVERIFY(!w.connection->connected());
    QVERIFY2(added.size() == 1 && !added.first().contains(password), qPrintable(added.join(QLatin1Char('\n'))));
    QCOMPARE(smuggled.connections(), 0);
    const QList<LoginListener::Login> logins = server.logins();
    QVERIFY(!logins.isEmpty());
    QCOMPARE(logins.first().value(QStringLiteral("user")), user);
    QCOMPARE(logins.first().value(QStringLiteral("database")), database);
    QCOMPARE(logins.first().value(QStringLiteral("password")), password);
}

void FaultsTest::unsafeFieldValuesAreRefusedBeforeConnecting_data()
{
    using Fields = ConnectionFields;
    QTest::addColumn<QString>("tab");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("refusal");
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    const QString nulRefused = QStringLiteral("Il campo %1 contiene un carattere nullo (NUL), che non può essere trasmesso.");
    const dal::ParamList pg = testservers::postgres();
    const dal::ParamList my = testservers::mariadb();
    QTest::newRow("PostgreSQL password with NUL")
        << "TabSheetPG"
        << Fields{{"edtPGServer", pg.value("Server")}, {"edtPGPort", pg.value("Port")}, {"edtPGDatabase", pg.value("Database")},
                  {"edtPGUser", pg.value("User_Name")}, {"edtPGPassword", pg.value("Password") + QChar(0) + "tail"}}
        << nulRefused.arg("Password");
    // libpq reads a comma in host or port as a list of servers and would try each in turn.
    const QString listRefused = QStringLiteral("Il campo %1 contiene il carattere ',', che il client PostgreSQL legge come separatore di più valori.");
    QTest::newRow("PostgreSQL server list")
        << "TabSheetPG"
        << Fields{{"edtPGServer", pg.value("Server") + "," + pg.value("Server")}, {"edtPGPort", pg.value("Port")},
                  {"edtPGDatabase", pg.value("Database")}, {"edtPGUser", pg.value("User_Name")}, {"edtPGPassword", pg.value("Password")}}
        << listRefused.arg("Server");
    QTest::newRow("PostgreSQL port list")
        << "TabSheetPG"
        << Fields{{"edtPGServer", pg.value("Server")}, {"edtPGPort", QStringLiteral("%1,%2").arg(testservers::closedPort()).arg(pg.value("Port"))},
                  {"edtPGDatabase", pg.value("Database")}, {"edtPGUser", pg.value("User_Name")}, {"edtPGPassword", pg.value("Password")}}
        << listRefused.arg("Porta");
    QTest::newRow("MariaDB user with NUL")
        << "TabSheetMySQL"
        << Fields{{"edtMySQLServer", my.value("Server")}, {"edtMySQLPort", my.value("Port")},
                  {"edtMySQLDatabase", my.value("Database")}, {"edtMySQLUser", my.value("User_Name") + QChar(0) + "x"},
                  {"edtMySQLPassword", my.value("Password")}}
        << nulRefused.arg("Utente");
    QTest::newRow("SQL Server database with NUL")
        << "TabSheetMSSQL"
        << Fields{{"edtMSSQLServer", QStringLiteral("127.0.0.1,%1").arg(testservers::closedPort())}, {"edtMSSQLdatabase", nul},
                  {"edtMSSQLUser", "sa"}, {"edtMSSQLPassword", "pw"}}
        << nulRefused.arg("Database");
    QTest::newRow("ODBC data source with NUL")
        << "TabSheetODBC" << Fields{{"edtODBCNome", testservers::odbcPostgresDsn() + QChar(0) + "x"}, {"edtODBCUser", ""}, {"edtODBCPassword", ""}}
        << nulRefused.arg("Origine dati");
    QTest::newRow("ODBC user beyond what psqlodbc keeps")
        << "TabSheetODBC"
        << Fields{{"edtODBCNome", testservers::odbcPostgresDsn()}, {"edtODBCUser", QString(256, QLatin1Char('u'))},
                  {"edtODBCPassword", "pw"}}
        << QStringLiteral("Il campo Utente supera i 255 caratteri che il driver ODBC può trasmettere.");
    QTest::newRow("SQLite file name with NUL")
        << "TabSheetSQLite" << Fields{{"edtSQLiteName", m_dir.filePath("nul") + QChar(0) + ".sdb"}} << nulRefused.arg("Database");
    QTest::newRow("Access file name with NUL")
        << "TabSheetMSAccess" << Fields{{"edtMSAccessFileName", m_dir.filePath("nul") + QChar(0) + ".mdb"}}
        << nulRefused.arg("Database");
    QTest::newRow("Firebird password of 10000 characters")
        << "TabSheetInterbase"
        << Fields{{"edtInterbaseFileName", firebirdDatabase()}, {"edtInterbaseUser", "QUILLON"},
                  {"edtInterbasePassword", QString(10000, QLatin1Char('p'))}}
        << QStringLiteral("Il campo Password supera i 255 byte che il client Firebird può trasmettere.");
    QTest::newRow("Firebird file name with NUL")
        << "TabSheetInterbase"
        << Fields{{"edtInterbaseFileName", firebirdDatabase() + QChar(0) + "x"}, {"edtInterbaseUser", "QUILLON"},
                  {"edtInterbasePassword", "quillon_pw"}}
        << nulRefused.arg("Database");
}

void FaultsTest::unsafeFieldValuesAreRefusedBeforeConnecting()
{
    using Fields = ConnectionFields;
    QFETCH(QString, tab);
    QFETCH(Fields, fields);
    QFETCH(QString, refusal);
    testservers::exportClientEnvironment();
    Window w;
    const QStringList added = w.connectWith(tab.toLatin1().constData(), fields);
    QVERIFY(!w.connection->connected());
    QCOMPARE(added, QStringList({refusal}));
    QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("nul*")}, QDir::Files).isEmpty());
}

void FaultsTest::mariaDbOdbcTextKeepsItsLastCharacter()
{
    // MariaDB Connector/ODBC reports these values one character short.
    testservers::exportClientEnvironment();
    const dal::ParamList my = testservers::mariadb();
    Window w;
    const QStringList added = w.connectWith("TabSheetODBC", {{"edtODBCNome", testservers::odbcMariaDbDsn()},
                                                             {"edtODBCUser", my.value(QStringLiteral("User_Name"))},
                                                             {"edtODBCPassword", my.value(QStringLiteral("Password"))}});
    QVERIFY2(w.connection->connected(), qPrintable(added.join(QLatin1Char('\n'))));
    w.open(QStringLiteral("SELECT 'Úx' AS a, 'Último Pau-De-Arara' AS b, 'ÙÚÛ' AS c, 'plain' AS d, '' AS e"));
    QVERIFY2(w.rows() == 1, qPrintable(w.lines().join(QLatin1Char('\n'))));
    QCOMPARE(w.cell(0, 0), QStringLiteral("Úx"));
    QCOMPARE(w.cell(0, 1), QStringLiteral("Último Pau-De-Arara"));
    QCOMPARE(w.cell(0, 2), QStringLiteral("ÙÚÛ"));
    QCOMPARE(w.cell(0, 3), QStringLiteral("plain"));
    QCOMPARE(w.cell(0, 4), QString());
}

void FaultsTest::unreadableAccessFileFailsAtConnect_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("random bytes") << QByteArray(300000, '\x5a');
    const QString sample = testservers::accessSample();
    QFile file(sample);
    if (!sample.isEmpty() && file.open(QIODevice::ReadOnly))
        QTest::newRow("the sample cut after its first page") << file.read(4096);
}

void FaultsTest::unreadableAccessFileFailsAtConnect()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("rotto.mdb"));
    writeFile(path, content);
    Window w;
    const QStringList added = w.connectWith("TabSheetMSAccess", {{"edtMSAccessFileName", path}});
    QVERIFY(!w.connection->connected());
    QVERIFY2(added.size() == 1 && !added.first().startsWith(QStringLiteral("Connessione aperta"))
                 && added.first().contains(path),
             qPrintable(added.join(QLatin1Char('\n'))));
    QVERIFY(w.form.findChild<QAction *>(QStringLiteral("actConnectDB"))->isEnabled());
}

void FaultsTest::saveToAFullOrReadOnlyDisk_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full") << false;
    QTest::newRow("read-only") << true;
}

void FaultsTest::saveToAFullOrReadOnlyDisk()
{
    QFETCH(bool, readOnly);
    // 64 KiB: the old file fits, a result of a few megabytes does not.
    TinyDisk disk(QStringLiteral("size=64k,mode=0777"));
    QVERIFY2(disk.mounted(), "mounting a tmpfs needs root, as the test services do");
    const QString path = disk.filePath(QStringLiteral("risultato.txt"));
    writeFile(path, oldContent);
    if (readOnly)
        QVERIFY(disk.makeReadOnly());

    ConnectedWindow w;
    const QString problem = w.connectTo(QStringLiteral("SQLite"), [this] {
        dal::ParamList p;
        p.add(QStringLiteral("Database"), m_dir.filePath(QStringLiteral("faults.sdb")));
        return p;
    }());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    w.window().findChild<QsciScintilla *>(QStringLiteral("memoSQL"))
        ->setText(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000)\n"
                                 "SELECT x, 'row ' || x AS label FROM c"));
    w.prompts.expectYesNo(true);  // WITH is not SELECT: Open asks first
    w.window().actOpenSQLExecute();
    w.clearLog();

    w.prompts.expectSaveFile(path);
    w.prompts.expectError();
    w.window().actSaveResultExecute();
    QVERIFY(w.prompts.allAnswered());
    const QString message = w.prompts.questions().constLast().text;
    QVERIFY2(message.startsWith(QStringLiteral("Impossibile salvare \"%1\": ").arg(path)), qPrintable(message));
    QCOMPARE(w.logMessages(), QStringList());
    QCOMPARE(fileBytes(path), oldContent);
    QCOMPARE(disk.files(), QStringList({QStringLiteral("risultato.txt")}));

    // The window goes on: the same result saved where there is room.
    const QString elsewhere = m_dir.filePath(QStringLiteral("altrove.txt"));
    w.prompts.expectSaveFile(elsewhere);
    w.window().actSaveResultExecute();
    QCOMPARE(w.logMessages(),
             QStringList({QStringLiteral("Salvate 200001 righe in \"%1\" come testo separato da TAB.").arg(elsewhere)}));
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
