/*
 * Drives the main window through connecting and disconnecting on its engine tabs and checks what a
 * user would notice: log lines, enabled actions, visible tabs, editor dialect and read-only flags.
 * Most data rows for the window carry a callback that fills one tab's fields, so a single test
 * body serves several engines: build a Window, select the tab, run the callback, trigger the
 * connect action, compare the state. The mapping from typed fields to driver parameters is tested
 * apart, without a window. Settings are reset before a test and the elapsed-time clock is replaced
 * after it, because both outlive the window. SQLite files share one temporary directory, so tests
 * keep apart by file name.
 */
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"
#include "logic/connectionprofile.h"
#include "ui/sqleditor.h"

#include "dal/connection.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"
#include "support/elapsedtime.h"
#include "support/oledatetime.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using logic::ConnectionKind;
// These types serve as QTest data columns, which addColumn and QFETCH handle through Qt's
// meta-type system.
Q_DECLARE_METATYPE(ConnectionKind)
Q_DECLARE_METATYPE(ui::SqlDialect)
Q_DECLARE_METATYPE(logic::ConnectionFields)

namespace {

// In page order.
const QStringList allTabs = {"TabSheetODBC",   "TabSheetPG",       "TabSheetMySQL",    "TabSheetMSSQL",
                             "TabSheetSQLite", "TabSheetMSAccess", "TabSheetInterbase"};

// The window with scripted prompts and the handles its connection tests reach for.
struct Window
{
    // Must stay above form: members are built in order and destroyed in reverse, so the prompts
    // exist before the window receives their address and outlive it.
    ScriptedPrompts prompts;
    std::unique_ptr<TFormQuillon> form = std::make_unique<TFormQuillon>(&prompts);

    // Matches on type and object name together, at any depth, so a child of another type counts as
    // missing. Callers need no null check, because qFatal ends the whole test program and not just
    // the current test. Actions and the connection are not widgets, so they need T spelled out.
    template <typename T = QWidget>
    T *get(const char *name) const
    {
        T *child = form->findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QAction *action(const char *name) const { return get<QAction>(name); }
    dal::Connection *connection() const { return get<dal::Connection>("ADConnection1"); }
    QTabWidget *pages() const { return get<QTabWidget>("PageControl1"); }
    // The empty case is handled apart because splitting an empty string gives a list with one
    // empty item, which would count as one log line. An entry whose message has a line break takes
    // up several items here.
    QStringList log() const
    {
        const QString text = get<QPlainTextEdit>("MemoLog")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Call this before triggering actConnectDB: the page in front decides which kind of connection
    // is opened.
    void select(const QString &tab) const { pages()->setCurrentWidget(form->findChild<QWidget *>(tab)); }
    // Hidden pages still count in count(), so visibility is asked page by page. The names come out
    // in page order, which lets a plain comparison with allTabs check the order as well.
    QStringList visibleTabs() const
    {
        QStringList names;
        for (int i = 0; i < pages()->count(); ++i) {
            if (pages()->isTabVisible(i))
                names << pages()->widget(i)->objectName();
        }
        return names;
    }
    // Connect, Disconnect, Tables, Fields, Count.
    QList<bool> actionStates() const
    {
        return {action("actConnectDB")->isEnabled(), action("actDisconnectDB")->isEnabled(),
                action("actMetaInfoTables")->isEnabled(), action("actMetaInfoFields")->isEnabled(),
                action("actMetaInfoCount")->isEnabled()};
    }
};

// Both lists are positional and follow the order in actionStates: Connect is the opposite of
// Disconnect, and the three catalogue actions are enabled together with Disconnect.
const QList<bool> connectedState = {false, true, true, true, true};
const QList<bool> disconnectedState = {true, false, false, false, false};

// A log line is the time stamp, a space, then the message.
QString messageOf(const QString &line)
{
    // The stamp holds a space itself, so two runs of non-blanks are removed: "05-03-2024 10:00:00
    // Text" leaves "Text". The anchor matches only at the start of the string, so in text joined
    // from several lines just the first stamp goes.
    static const QRegularExpression stamp(QStringLiteral("^\\S+ \\S+ "));
    return QString(line).remove(stamp);
}

// Read only opens an existing SQLite file and never creates one, so the tests make theirs first.
QString makeSqliteFile(const QTemporaryDir &dir, const QString &name = QStringLiteral("rw.sdb"))
{
    // An existing file is returned as it is, with whatever rows an earlier caller left in it. A
    // test that needs a fresh table must pass a name of its own.
    const QString file = dir.filePath(name);
    if (QFile::exists(file))
        return file;
    dal::Connection setup;
    setup.setDriverId(QStringLiteral("SQLite"));
    setup.params().add(QStringLiteral("Database"), file);
    setup.setConnected(true);
    // Declared after the connection it uses, so it is destroyed first. Both are gone on return,
    // before the caller's window opens the file.
    dal::Query q;
    q.setConnection(&setup);
    q.setSql({QStringLiteral("create table t (id integer primary key, name varchar(20))")});
    q.execSQL();
    // readOnlyRule counts on exactly this one row: its own insert with id 2 brings the total to
    // two.
    q.setSql({QStringLiteral("insert into t values (1, 'uno')")});
    q.execSQL();
    return file;
}

} // namespace

// A slot ending in _data supplies the rows for the slot named before the suffix. QTest runs init
// and cleanup around each row, while the data function itself runs once, ahead of the first init
// for its rows.
class ConnectionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parameterLines_data();
    void parameterLines();
    void connectAndDisconnect_data();
    void connectAndDisconnect();
    void failedConnectGivesOneLogLine_data();
    void failedConnectGivesOneLogLine();
    void readOnlyRule();
    void connectLogLineCarriesTheElapsedTime();
    void connectionBeforeTheFirstConnect_data();
    void connectionBeforeTheFirstConnect();
    void odbcListFilledOnce();

private:
    IsolatedSettings m_settings;
    // Lives as long as the test object, so files made for one test are still there for the next;
    // the directory is removed at the end.
    QTemporaryDir m_dir;
};

void ConnectionsTest::initTestCase()
{
    // Runs once, ahead of the data functions, so the client environment is exported before a test
    // opens its first connection.
    ui::setUpApplication();
    testservers::exportClientEnvironment();
}

void ConnectionsTest::init()
{
    m_settings.reset();
}

void ConnectionsTest::cleanup()
{
    // Runs even when a failed check has returned from the test early, so the fixed clock set by
    // connectLogLineCarriesTheElapsedTime cannot leak into a later test.
    support::setElapsedTimeClock({});
}

void ConnectionsTest::parameterLines_data()
{
    QTest::addColumn<ConnectionKind>("kind");
    QTest::addColumn<logic::ConnectionFields>("fields");
    QTest::addColumn<QString>("driverId");
    // Compared as an ordered list, so the sequence is part of the contract: PostgreSQL expects
    // Port last, although the port comes before the database in the fields.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<ui::SqlDialect>("dialect");
    QTest::addColumn<bool>("hidesOtherTabs");

    using D = ui::SqlDialect;
    // The order is data source, server, port, database, user, password. Rows given the full set
    // also prove that unused fields stay out: SQLite gets a host, a port and a password here, yet
    // none of them appears in its expected lines.
    const logic::ConnectionFields full{"dsn", "host", "5433", "db", "me", "pw"};
    const logic::ConnectionFields empty{};
    QTest::newRow("ODBC") << ConnectionKind::ODBC << full << "ODBC"
                          << QStringList{"DataSource=dsn", "User_Name=me", "Password=pw"} << D::sqlStandard << true;
    QTest::newRow("ODBC, no user or password")
        << ConnectionKind::ODBC << logic::ConnectionFields{"dsn", {}, {}, {}, {}, {}} << "ODBC"
        << QStringList{"DataSource=dsn", "User_Name=", "Password="} << D::sqlStandard << true;
    QTest::newRow("PostgreSQL") << ConnectionKind::PostgreSQL << full << "PG"
                                << QStringList{"Server=host", "Database=db", "User_Name=me", "Password=pw", "Port=5433"}
                                << D::sqlPostgres << true;
    // An empty field still yields its line with nothing after the equals sign; the line is not
    // dropped.
    QTest::newRow("PostgreSQL, all empty") << ConnectionKind::PostgreSQL << empty << "PG"
                                           << QStringList{"Server=", "Database=", "User_Name=", "Password=", "Port="}
                                           << D::sqlPostgres << true;
    QTest::newRow("MySQL") << ConnectionKind::MySQL << full << "MySQL"
                           << QStringList{"Server=host", "Database=db", "User_Name=me", "Password=pw", "Port=5433"}
                           << D::sqlMySQL << true;
    // Only the Database line comes from the fields. The other two are fixed and appear even when
    // no file is given, as the next row shows.
    QTest::newRow("SQLite") << ConnectionKind::SQLite << full << "SQLite"
                            << QStringList{"Database=db", "LockingMode=Normal", "Synchronous=Full"} << D::sqlStandard
                            << true;
    QTest::newRow("SQLite, no file") << ConnectionKind::SQLite << empty << "SQLite"
                                     << QStringList{"Database=", "LockingMode=Normal", "Synchronous=Full"}
                                     << D::sqlStandard << true;
    // There is no Port line although the fields hold 5433. For this kind a port has to be typed as
    // part of the server text, as the closed-port row further down does.
    QTest::newRow("MS-SQL") << ConnectionKind::MSSQL << full << "MSSQL"
                            << QStringList{"Server=host", "Database=db", "User_Name=me", "Password=pw"} << D::sqlMSSQL2K
                            << true;
    QTest::newRow("MS Access") << ConnectionKind::MSAccess << full << "MSAcc" << QStringList{"Database=db"}
                               << D::sqlStandard << true;
    // The one kind that leaves the other tabs visible. The window tests repeat this as a special
    // case for TabSheetInterbase, so a change here must be made there too.
    QTest::newRow("Interbase/Firebird") << ConnectionKind::Interbase << full << "IB"
                                        << QStringList{"Database=db", "User_Name=me", "Password=pw"}
                                        << D::sqlInterbase6 << false;

    // Values go in exactly as typed: never trimmed, quoted or split, however odd.
    const QString odd = QStringLiteral(" a'b\"c;d=e\nf ");
    const QString longText(10000, QLatin1Char('x'));
    QTest::newRow("PostgreSQL, odd characters")
        << ConnectionKind::PostgreSQL << logic::ConnectionFields{{}, odd, odd, odd, odd, odd} << "PG"
        << QStringList{"Server=" + odd, "Database=" + odd, "User_Name=" + odd, "Password=" + odd, "Port=" + odd}
        << D::sqlPostgres << true;
    QTest::newRow("Interbase/Firebird, 10,000 characters")
        << ConnectionKind::Interbase << logic::ConnectionFields{{}, {}, {}, longText, longText, longText} << "IB"
        << QStringList{"Database=" + longText, "User_Name=" + longText, "Password=" + longText}
        << D::sqlInterbase6 << false;
}

void ConnectionsTest::parameterLines()
{
    QFETCH(ConnectionKind, kind);
    QFETCH(logic::ConnectionFields, fields);
    const logic::ConnectionProfile profile = logic::connectionProfile(kind, fields);
    // QTEST compares with the column of the given name in the current row, which is why the
    // expected values are not fetched above.
    QTEST(profile.driverId, "driverId");
    QTEST(profile.lines, "lines");
    QTEST(profile.dialect, "dialect");
    QTEST(profile.hidesOtherTabs, "hidesOtherTabs");
}

// Fills the fields of the tab under test.
using FieldSetup = std::function<void(Window &)>;
// A callback rather than a set of values, because rows are built before any Window exists. It runs
// later, when the locals of the data function are gone, so the lambdas capture by value.
Q_DECLARE_METATYPE(FieldSetup)

void ConnectionsTest::connectAndDisconnect_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<FieldSetup>("setup");
    QTest::addColumn<QString>("driverId");
    QTest::addColumn<ui::SqlDialect>("dialect");

    // The file has to exist beforehand: the row leaves the read-only box at its default, which is
    // checked, and a read-only open does not create a file.
    const QString sqliteFile = makeSqliteFile(m_dir, QStringLiteral("c.sdb"));
    QTest::newRow("SQLite") << "TabSheetSQLite"
                            << FieldSetup([sqliteFile](Window &w) { w.edit("edtSQLiteName")->setText(sqliteFile); })
                            << "SQLite" << ui::SqlDialect::sqlStandard;
    const dal::ParamList pg = testservers::postgres();
    QTest::newRow("PostgreSQL") << "TabSheetPG" << FieldSetup([pg](Window &w) {
        w.edit("edtPGServer")->setText(pg.value("Server"));
        w.edit("edtPGPort")->setText(pg.value("Port"));
        w.edit("edtPGDatabase")->setText(pg.value("Database"));
        w.edit("edtPGUser")->setText(pg.value("User_Name"));
        w.edit("edtPGPassword")->setText(pg.value("Password"));
    }) << "PG" << ui::SqlDialect::sqlPostgres;
    const dal::ParamList my = testservers::mariadb();
    // MariaDB goes through the MySQL tab and driver; there is no separate kind for it.
    QTest::newRow("MariaDB") << "TabSheetMySQL" << FieldSetup([my](Window &w) {
        w.edit("edtMySQLServer")->setText(my.value("Server"));
        w.edit("edtMySQLPort")->setText(my.value("Port"));
        w.edit("edtMySQLDatabase")->setText(my.value("Database"));
        w.edit("edtMySQLUser")->setText(my.value("User_Name"));
        w.edit("edtMySQLPassword")->setText(my.value("Password"));
    }) << "MySQL" << ui::SqlDialect::sqlMySQL;
    // The database is created inside the callback, so that work is done only when this row really
    // runs.
    QTest::newRow("Firebird file") << "TabSheetInterbase" << FieldSetup([](Window &w) {
        const QString file = testservers::createFirebirdDatabase(QStringLiteral("tst_connections.fdb"));
        w.edit("edtInterbaseFileName")->setText(file);
        w.edit("edtInterbaseUser")->setText(QStringLiteral("SYSDBA"));
    }) << "IB" << ui::SqlDialect::sqlInterbase6;
    QTest::newRow("ODBC data source") << "TabSheetODBC" << FieldSetup([](Window &w) {
        // The name is typed into the editable box instead of picked, so the row does not depend on
        // the list having been filled.
        w.get<QComboBox>("edtODBCNome")->setEditText(testservers::odbcSqliteDsn());
    }) << "ODBC" << ui::SqlDialect::sqlStandard;
    QTest::newRow("MS Access sample") << "TabSheetMSAccess" << FieldSetup([](Window &w) {
        w.edit("edtMSAccessFileName")->setText(testservers::accessSample());
    }) << "MSAcc" << ui::SqlDialect::sqlStandard;
}

void ConnectionsTest::connectAndDisconnect()
{
    QFETCH(QString, tab);
    QFETCH(FieldSetup, setup);
    // The row exists even without the sample, so the skip shows up in the results under its name.
    // It comes before the Window is built, to avoid needless work.
    if (tab == QLatin1String("TabSheetMSAccess") && testservers::accessSample().isEmpty())
        QSKIP("the MS Access sample file is missing");

    Window w;
    w.select(tab);
    setup(w);
    // The starting state is checked first, so that the changes seen after the trigger can be put
    // down to the connect.
    QCOMPARE(w.actionStates(), disconnectedState);
    QCOMPARE(w.visibleTabs(), allTabs);

    w.action("actConnectDB")->trigger();
    const QStringList log = w.log();
    QVERIFY2(w.connection()->connected(), qPrintable(log.join('\n')));
    // This window is not shown, so the log has no start entry and the connect entry stands alone.
    QCOMPARE(log.size(), 1);
    QVERIFY2(messageOf(log.last()).startsWith(QStringLiteral("Connessione aperta.  Tempo impiegato: ")),
             qPrintable(log.last()));
    // The driver and the dialect come from the row, tying the window to the same values that
    // parameterLines checks on the profile.
    QTEST(w.connection()->driverId(), "driverId");
    QTEST(ui::editorDialect(w.get<QsciScintilla>("memoSQL")), "dialect");
    QCOMPARE(w.actionStates(), connectedState);
    QCOMPARE(w.visibleTabs(), tab == QLatin1String("TabSheetInterbase") ? allTabs : QStringList{tab});

    // The link really works: the catalogue can be read through it.
    auto *meta = w.get<dal::MetaInfoQuery>("MetaInfoQuery");
    DB_VERIFY(meta->open());
    meta->close();

    w.action("actDisconnectDB")->trigger();
    QVERIFY(!w.connection()->connected());
    // Still one line: disconnecting writes nothing to the log.
    QCOMPARE(w.log().size(), 1);
    QCOMPARE(w.actionStates(), disconnectedState);
    QCOMPARE(w.visibleTabs(), allTabs);
}

void ConnectionsTest::failedConnectGivesOneLogLine_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<FieldSetup>("setup");
    // The text that must not turn up in the log. It is empty for the file kinds whose rows enter
    // no password.
    QTest::addColumn<QString>("password");

    const dal::ParamList pg = testservers::postgres();
    // A distinctive value, so finding it in a message can only mean that the password was written
    // there.
    const QString secret = QStringLiteral("Sekret-9137");
    QTest::newRow("PostgreSQL, wrong password") << "TabSheetPG" << FieldSetup([pg, secret](Window &w) {
        w.edit("edtPGServer")->setText(pg.value("Server"));
        w.edit("edtPGPort")->setText(pg.value("Port"));
        w.edit("edtPGDatabase")->setText(pg.value("Database"));
        w.edit("edtPGUser")->setText(pg.value("User_Name"));
        w.edit("edtPGPassword")->setText(secret);
    }) << secret;
    // The server names the database it cannot find; here that name is the password itself.
    QTest::newRow("PostgreSQL, password echoed back") << "TabSheetPG" << FieldSetup([pg](Window &w) {
        w.edit("edtPGServer")->setText(pg.value("Server"));
        w.edit("edtPGPort")->setText(pg.value("Port"));
        w.edit("edtPGDatabase")->setText(pg.value("Password"));
        w.edit("edtPGUser")->setText(pg.value("User_Name"));
        w.edit("edtPGPassword")->setText(pg.value("Password"));
    }) << pg.value("Password");
    const int closed = testservers::closedPort();
    QTest::newRow("MariaDB, closed port") << "TabSheetMySQL" << FieldSetup([closed, secret](Window &w) {
        w.edit("edtMySQLServer")->setText(QStringLiteral("127.0.0.1"));
        w.edit("edtMySQLPort")->setText(QString::number(closed));
        w.edit("edtMySQLDatabase")->setText(QStringLiteral("quillon"));
        w.edit("edtMySQLUser")->setText(QStringLiteral("quillon"));
        w.edit("edtMySQLPassword")->setText(secret);
    }) << secret;
    QTest::newRow("MS-SQL, closed port") << "TabSheetMSSQL" << FieldSetup([closed, secret](Window &w) {
        // The port follows the server after a comma, the form SQL Server clients accept, since
        // this kind has no parameter for it.
        w.edit("edtMSSQLServer")->setText(QStringLiteral("127.0.0.1,%1").arg(closed));
        w.edit("edtMSSQLdatabase")->setText(QStringLiteral("master"));
        w.edit("edtMSSQLUser")->setText(QStringLiteral("sa"));
        w.edit("edtMSSQLPassword")->setText(secret);
    }) << secret;
    // The folder is never created either, so the engine can neither open the file nor make it.
    const QString missing = m_dir.filePath(QStringLiteral("missing/nothing.fdb"));
    QTest::newRow("Firebird, missing file") << "TabSheetInterbase" << FieldSetup([missing, secret](Window &w) {
        w.edit("edtInterbaseFileName")->setText(missing);
        w.edit("edtInterbaseUser")->setText(QStringLiteral("SYSDBA"));
        w.edit("edtInterbasePassword")->setText(secret);
    }) << secret;
    QTest::newRow("ODBC, unknown data source") << "TabSheetODBC" << FieldSetup([secret](Window &w) {
        w.get<QComboBox>("edtODBCNome")->setEditText(QStringLiteral("no_such_source"));
        w.edit("edtODBCUser")->setText(QStringLiteral("me"));
        w.edit("edtODBCPassword")->setText(secret);
    }) << secret;
    // The read-only box stays checked by default. That matters here, because a writable SQLite
    // open could create the missing file and succeed.
    const QString missingSdb = m_dir.filePath(QStringLiteral("missing.sdb"));
    QTest::newRow("SQLite read only, missing file") << "TabSheetSQLite" << FieldSetup([missingSdb](Window &w) {
        w.edit("edtSQLiteName")->setText(missingSdb);
    }) << QString();
    const QString missingMdb = m_dir.filePath(QStringLiteral("missing.mdb"));
    QTest::newRow("MS Access, missing file") << "TabSheetMSAccess" << FieldSetup([missingMdb](Window &w) {
        w.edit("edtMSAccessFileName")->setText(missingMdb);
    }) << QString();
}

void ConnectionsTest::failedConnectGivesOneLogLine()
{
    QFETCH(QString, tab);
    QFETCH(FieldSetup, setup);
    QFETCH(QString, password);

    Window w;
    w.select(tab);
    setup(w);
    QElapsedTimer timer;
    timer.start();
    // The action's handler runs inside trigger(), so the timer covers the whole attempt and the
    // outcome can be checked on the next lines without waiting.
    w.action("actConnectDB")->trigger();
    const qint64 elapsed = timer.elapsed();

    // One entry; the engine's message goes in unchanged, so a driver that reports two diagnostics
    // gives one entry of two lines.
    const QStringList log = w.log();
    // Counts stamped lines instead of all lines. With "05-03-2024 10:00:00 first" followed by
    // "second", the log has two lines but the filter keeps one, which is one entry.
    static const QRegularExpression entry(QStringLiteral("^\\d\\d-\\S+ \\d\\d:\\d\\d:\\d\\d "));
    QVERIFY2(log.filter(entry).size() == 1, qPrintable(log.join('\n')));
    const QString message = messageOf(log.join('\n'));
    qInfo("%s: %lld ms: %s", QTest::currentDataTag(), elapsed, qPrintable(message));
    QVERIFY(!message.trimmed().isEmpty());
    QVERIFY(!message.startsWith(QStringLiteral("Connessione aperta")));
    // The guard is needed because every string contains the empty string, so a row without a
    // password would fail the check below.
    if (!password.isEmpty())
        QVERIFY2(!message.contains(password), qPrintable(message));
    // An upper bound of ten seconds, so that an unreachable server or a missing file does not
    // leave the user in front of a frozen window.
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));

    QVERIFY(!w.connection()->connected());
    QCOMPARE(w.actionStates(), disconnectedState);
    // The failed kind keeps only its own tab until a connect succeeds and Disconnect is pressed.
    QCOMPARE(w.visibleTabs(), tab == QLatin1String("TabSheetInterbase") ? allTabs : QStringList{tab});
}

// One window connects three times to the same file with the box checked, cleared and checked
// again. This shows that the rule is applied anew on connecting and works in both directions, with
// nothing left over from the connection before.
void ConnectionsTest::readOnlyRule()
{
    const QString file = makeSqliteFile(m_dir);
    Window w;
    w.select(QStringLiteral("TabSheetSQLite"));
    w.edit("edtSQLiteName")->setText(file);
    auto *grid = w.get<QTableView>("DBGrid");
    auto *qry = w.get<dal::Query>("qry");
    auto *meta = w.get<dal::MetaInfoQuery>("MetaInfoQuery");
    // A lambda, because the flags are read again after each connect. The order is grid,
    // transaction options, the connection's update options, then the update options of the two
    // queries; a flag missed in any of these places shows up as a differing list.
    auto readOnlyFlags = [&] {
        return QList<bool>{grid->property("readOnly").toBool(), w.connection()->options().tx.readOnly,
                           w.connection()->options().update.readOnly, qry->updateOptions().readOnly,
                           meta->updateOptions().readOnly};
    };
    const QList<bool> allReadOnly{true, true, true, true, true};
    const QList<bool> allWritable{false, false, false, false, false};

    // Nothing has touched the box yet, so this pins the default: read only unless the user clears
    // it.
    QVERIFY(w.get<QCheckBox>("edtSQLiteReadOnly")->isChecked());
    w.action("actConnectDB")->trigger();
    QVERIFY(w.connection()->connected());
    QCOMPARE(readOnlyFlags(), allReadOnly);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    qry->setSql({QStringLiteral("select id, name from t")});
    DB_VERIFY(qry->open());
    // The refusal must be of the read-only kind, not just any error. The row uses the same id as
    // the later insert, so if it had slipped in, that insert would break the primary key.
    DB_VERIFY_FAILS(qry->insertRow({2, QStringLiteral("due")}), dal::DbError::Kind::ReadOnly);
    qry->close();

    // Connect is offered again only after Disconnect.
    w.action("actDisconnectDB")->trigger();
    // The box is changed while disconnected and takes effect with the next connect.
    w.get<QCheckBox>("edtSQLiteReadOnly")->setChecked(false);
    w.action("actConnectDB")->trigger();
    QVERIFY(w.connection()->connected());
    QCOMPARE(readOnlyFlags(), allWritable);
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
    // The statement set during the first connection is still in the query, so it only needs
    // opening again.
    DB_VERIFY(qry->open());
    DB_VERIFY(qry->insertRow({2, QStringLiteral("due")}));
    qry->close();
    // Closed and opened again so that the count comes from the file and not from rows still held
    // in memory. fetchAll then brings in the whole result: the row made with the file plus the
    // inserted one gives two.
    DB_VERIFY(qry->open());
    DB_VERIFY(qry->fetchAll());
    QCOMPARE(qry->recordCount(), 2);

    // Checking it again makes everything read-only once more.
    w.action("actDisconnectDB")->trigger();
    w.get<QCheckBox>("edtSQLiteReadOnly")->setChecked(true);
    w.action("actConnectDB")->trigger();
    QCOMPARE(readOnlyFlags(), allReadOnly);
}

void ConnectionsTest::connectLogLineCarriesTheElapsedTime()
{
    Window w;
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    // The window's clock gives the start of the attempt and the elapsed-time clock gives its end,
    // so both have to be fixed before the trigger.
    w.form->setClock([start] { return start; });
    // The end is 1500 ms after the start, which must read as "01s 500ms ". The time is passed as
    // an OLE date, which counts in days, so the expected text also depends on milliseconds
    // surviving that conversion.
    support::setElapsedTimeClock([start] { return support::toOleDate(start.addMSecs(1500)); });
    w.select(QStringLiteral("TabSheetSQLite"));
    w.edit("edtSQLiteName")->setText(makeSqliteFile(m_dir, QStringLiteral("t.sdb")));
    w.action("actConnectDB")->trigger();
    QCOMPARE(w.log().size(), 1);
    QCOMPARE(messageOf(w.log().first()), QStringLiteral("Connessione aperta.  Tempo impiegato: 01s 500ms "));
}

void ConnectionsTest::connectionBeforeTheFirstConnect_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("lines");
    // Without settings both lines are still present, with empty values.
    QTest::newRow("not configured") << QByteArray() << QStringList{"User_Name=", "Password="};
    QTest::newRow("configured") << QByteArray("[FormQuillon]\nDefaultConnection.User_Name=SYSDBA\n"
                                              "DefaultConnection.Password=fbpw\n")
                                << QStringList{"User_Name=SYSDBA", "Password=fbpw"};
}

void ConnectionsTest::connectionBeforeTheFirstConnect()
{
    QFETCH(QByteArray, settings);
    // Must come before the Window is built: the checks below run straight after construction, so
    // the defaults have to be in place by then.
    if (!settings.isEmpty())
        m_settings.writeRaw(settings);
    Window w;
    // The starting driver does not come from a connect, since none has been made. The grid is
    // read-only from the start as well.
    QCOMPARE(w.connection()->driverId(), QStringLiteral("IB"));
    QTEST(w.connection()->params().lines(), "lines");
    QVERIFY(!w.connection()->connected());
    QVERIFY(w.get<QTableView>("DBGrid")->property("readOnly").toBool());
}

void ConnectionsTest::odbcListFilledOnce()
{
    Window w;
    auto *box = w.get<QComboBox>("edtODBCNome");
    // Another page is put in front before the window is shown; otherwise showing the window would
    // also show the ODBC page and fill its list.
    w.select(QStringLiteral("TabSheetPG"));
    // Typed before the list is filled, so the later check shows that filling does not overwrite
    // the user's text.
    box->setEditText(QStringLiteral("typed by hand"));
    w.form->show();
    // Waits until the window is really on screen, so the zero count below is taken after the
    // show-time work and not before it.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(box->count(), 0);  // not the page at show time

    w.select(QStringLiteral("TabSheetODBC"));
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    QCOMPARE(names, testservers::odbcDataSourcesInListOrder());
    QCOMPARE(box->currentText(), QStringLiteral("typed by hand"));

    // A second showing keeps what is there instead of reading the driver manager again.
    box->removeItem(0);
    w.select(QStringLiteral("TabSheetSQLite"));
    w.select(QStringLiteral("TabSheetODBC"));
    QCOMPARE(box->count(), names.size() - 1);
    w.form->close();
}

QTEST_MAIN(ConnectionsTest)
#include "tst_connections.moc"
