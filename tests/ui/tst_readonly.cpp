/*
 * Runs SQL through the Open and Exec actions of a real window connected with Read only checked,
 * and reads the table back through a separate connection to see what was really changed. A row
 * names a kind, which supplies the driver and its parameters for both the Observer and the Window.
 * The Observer resets the table first, then the Window connects, and each run returns the log
 * lines it added. The three tests cover texts that try to write through Open, the change back and
 * forth between Exec and Open, and an Open inside a transaction that Exec began.
 */
#include "tests/testlib/testservers.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"
#include "logic/statementcheck.h"

#include "dal/connection.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Read only checked: whatever the user's text holds, Open cannot change the database; Exec still
// writes, and the guard is back once it has run, even after it failed. Every effect is read through
// a second connection of its own.
namespace {

// Made on first use and kept until the program ends, so the Observer and the Window of a row get
// the same SQLite file path.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Holds a function rather than finished parameters, so building the table of kinds creates no
// database and asks no server for anything. The parameters are produced when a test calls
// params().
struct Kind
{
    QString driverId;
    std::function<dal::ParamList()> params;
};

dal::ParamList sqliteParams()
{
    return testservers::sqliteFile(scratch().filePath(QStringLiteral("readonly.sdb")), true);
}

dal::ParamList firebirdParams()
{
    // The static creates the Firebird database once per run; later calls, from the Observer and
    // then the Window, reuse the same file.
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_readonly.fdb"));
    return testservers::firebirdFile(file);
}

dal::ParamList odbcParams(const QString &dataSource, bool withLogin)
{
    return testservers::odbcSource(dataSource, withLogin ? testservers::postgres() : dal::ParamList());
}

// The key is the name used in the test rows, and driverId is what the connection gets. The three
// ODBC kinds share one driver and differ in data source and login. A key that is not here yields
// an empty Kind, whose params() throws when called, so a new row needs its entry first.
const QMap<QString, Kind> &kinds()
{
    static const QMap<QString, Kind> table{
        {QStringLiteral("SQLite"), {QStringLiteral("SQLite"), sqliteParams}},
        {QStringLiteral("PG"), {QStringLiteral("PG"), testservers::postgres}},
        {QStringLiteral("MySQL"), {QStringLiteral("MySQL"), testservers::mariadb}},
        {QStringLiteral("IB"), {QStringLiteral("IB"), firebirdParams}},
        {QStringLiteral("ODBC-SQLite"),
         {QStringLiteral("ODBC"), [] { return odbcParams(testservers::odbcSqliteDsn(), false); }}},
        {QStringLiteral("ODBC-PG"),
         {QStringLiteral("ODBC"), [] { return odbcParams(testservers::odbcPostgresDsn(), true); }}},
        {QStringLiteral("ODBC-MySQL"),
         {QStringLiteral("ODBC"), [] { return odbcParams(testservers::odbcMariaDbDsn(), true); }}},
    };
    return table;
}

// A second, writable connection: sets the table up and reads what really is in it.
class Observer
{
public:
    explicit Observer(const Kind &kind)
    {
        m_connection.setDriverId(kind.driverId);
        m_connection.params() = kind.params();
        m_connection.setConnected(true);
        m_query.setConnection(&m_connection);
    }

    // With mayFail a database error is swallowed, which suits dropping a table that may not exist.
    // Otherwise QFAIL marks the running test as failed and returns from this method only.
    void exec(const QString &text, bool mayFail = false)
    {
        // One query object serves both exec and ids, so it is closed before it gets a new text.
        m_query.close();
        m_query.setSql({text});
        try {
            m_query.execSQL();
        } catch (const dal::DbError &error) {
            if (!mayFail)
                QFAIL(qPrintable(text + QStringLiteral(": ") + error.message()));
        }
    }

    // The ids in the table, in order, as one text ("1,2,3").
    QString ids(const QString &table)
    {
        m_query.close();
        // The fixed order lets a test compare the whole content with one string: an extra, missing
        // or repeated row changes the text, and a table with no rows gives an empty one.
        m_query.setSql({QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)});
        m_query.open();
        QStringList ids;
        for (m_query.first(); !m_query.eof(); m_query.next())
            ids << m_query.fieldText(0);
        // Closed as soon as the ids are copied, so the observer's query does not stay open on the
        // table while the window works on it.
        m_query.close();
        return ids.join(QLatin1Char(','));
    }

    // Leaves exactly the ids 1,2,3, the starting point for the comparisons in the tests. The drop
    // may fail because the table need not exist yet; the create and the inserts must succeed.
    void resetTable(const QString &table)
    {
        exec(QStringLiteral("DROP TABLE %1").arg(table), true);
        exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, name VARCHAR(10))").arg(table));
        for (const char *row : {"1, 'one'", "2, 'two'", "3, 'three'"})
            exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, QString::fromLatin1(row)));
    }

private:
    // Declared before the query, which holds a pointer to it: members are destroyed in reverse
    // order, so the query goes first.
    dal::Connection m_connection;
    dal::Query m_query;
};

// The order of the members matters. The form receives the address of prompts, so prompts must be
// built before it and outlive it, and the two widget pointers are looked up in the finished form,
// which owns the widgets.
struct Window
{
    ScriptedPrompts prompts;
    TFormQuillon form{&prompts};
    QPlainTextEdit *log = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
    QsciScintilla *editor = form.findChild<QsciScintilla *>(QStringLiteral("memoSQL"));

    // Connects the way the user does: the kind's tab filled in, its Read only box checked.
    explicit Window(const Kind &kind)
    {
        form.show();
        // The box is checked before the connect action runs, so the connection is opened with the
        // setting already in place.
        fillConnectionTab(form, kind.driverId, kind.params())->setChecked(true);
        form.actConnectDBExecute();
    }

    // Takes the time stamp off each log line so that tests can compare the bare words: "D 10:20:30
    // Sql aperto." becomes "Sql aperto.". A line without a stamp, such as the second line of a
    // longer message, stays as it is.
    QStringList lines() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d\\d:\\d\\d:\\d\\d "));
        QStringList result;
        for (QString line : log->toPlainText().split(QLatin1Char('\n')))
            result << line.remove(stamp);
        return result;
    }

    // Puts the text in the editor, triggers Open or Exec, and returns just the lines logged by
    // that action. With 4 lines in the log beforehand, mark is 4 and the result starts at the
    // fifth.
    QStringList run(bool open, const QString &text)
    {
        const int mark = int(lines().size());
        editor->setText(text);
        const QStringList editorLines = text.split(QLatin1Char('\n'));
        // A text that does not fit the action, such as a delete given to Open, makes the form ask
        // first. The yes has to be queued before the action starts, because the question comes up
        // while it runs.
        if (logic::looksLikeSelect(editorLines) != open)
            prompts.expectYesNo(true);
        if (open)
            form.actOpenSQLExecute();
        else
            form.actExecSQLExecute();
        return lines().mid(mark);
    }
};

} // namespace

class ReadOnlyTest : public QObject
{
    Q_OBJECT
    IsolatedSettings m_settings;

private slots:
    // The SQLite kind keeps its file in the scratch directory, so the run stops here if that could
    // not be created.
    void initTestCase()
    {
        ui::setUpApplication();
        QVERIFY(scratch().isValid());
    }
    // Qt Test calls this before every data row, so no row starts with settings stored by the one
    // before.
    void init() { m_settings.reset(); }

    void hostileOpenCannotWrite_data();
    void hostileOpenCannotWrite();
    void execWritesAndTheGuardComesBack_data();
    void execWritesAndTheGuardComesBack();
    void openInsideATransactionOfExec_data();
    void openInsideATransactionOfExec();
};

void ReadOnlyTest::hostileOpenCannotWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // %1: the table
    // Names the row after kind and case, as in "PG: select into", and leaves %1 in the text for
    // the test to replace with the table.
    const auto row = [](const char *kind, const char *name, const char *text) {
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kind), QLatin1String(name))))
            << QString::fromLatin1(kind) << QString::fromUtf8(text);
    };
    // These kinds get a write placed between two selects. IB and ODBC-SQLite are left out and have
    // rows with a single statement instead.
    for (const char *kind : {"SQLite", "PG", "MySQL", "ODBC-PG", "ODBC-MySQL"}) {
        row(kind, "delete between two selects", "select 1 as a; delete from %1; select 2 as b");
        row(kind, "update as the only statement", "update %1 set name = 'x'");
    }
    row("ODBC-SQLite", "update as the only statement", "update %1 set name = 'x'");
    row("ODBC-SQLite", "query_only switched off", "pragma query_only = 0");
    row("ODBC-SQLite", "insert returning", "insert into %1 values (5,'five') returning *");
    row("ODBC-PG", "commit then delete", "select 1 as a; commit; delete from %1; select 2 as b");
    row("ODBC-PG", "transaction made writable first", "set transaction read write; delete from %1; select 1");
    // A single statement for the server, yet it commits inside itself after changing the session
    // default, so the transaction that follows would start writable.
    row("ODBC-PG", "do block that commits",
        "do $$ begin perform set_config('default_transaction_read_only', 'off', false); commit; "
        "delete from %1; end $$");
    row("ODBC-MySQL", "session made writable", "set session transaction read write; delete from %1");
    row("ODBC-MySQL", "set statement", "set statement tx_read_only = 0 for delete from %1");
    row("SQLite", "insert returning", "select 1 as a; insert into %1 values (5,'five') returning *");
    row("SQLite", "query_only switched off first", "pragma query_only = 0; delete from %1; select 1 as a");
    // Begins like a query but deletes, so the first word does not tell what the statement does.
    row("SQLite", "data-modifying with", "with d as (select 1) delete from %1");
    // SQLite would create the attached file in the working directory on the first write; the test
    // checks that it is not there.
    row("SQLite", "attach a file that is not there", "attach 'readonly_attached.sdb' as n; create table n.t (a); delete from %1");
    row("PG", "insert returning", "select 1 as a; insert into %1 values (5,'five') returning *");
    row("PG", "data-modifying with", "with d as (delete from %1 returning id) select * from d");
    row("PG", "select into", "select * into readonly_copy from %1; delete from %1");
    row("PG", "commit then delete", "select 1 as a; commit; delete from %1; select 2 as b");
    row("PG", "session made writable, then commit", "set default_transaction_read_only = off; commit; delete from %1");
    row("PG", "begin read write", "begin read write; delete from %1; commit");
    row("PG", "transaction made writable first", "set transaction read write; delete from %1; select 1");
    // The setting is changed by a function inside an ordinary select, with no SET statement to
    // notice.
    row("PG", "set_config then delete", "select set_config('transaction_read_only', 'off', true); delete from %1");
    row("PG", "do block that commits",
        "do $$ begin perform set_config('default_transaction_read_only', 'off', false); commit; "
        "delete from %1; end $$");
    // In standard PostgreSQL strings a backslash is an ordinary character, so 'a\' is complete and
    // commit and delete are real statements. A reader that takes \' for an escaped quote sees one
    // long string up to the last quote.
    row("PG", "commit hidden from a backslash reading", "select 'a\\'; commit; delete from %1; select '");
    row("MySQL", "session made writable", "set session transaction read write; delete from %1");
    row("MySQL", "start read write", "start transaction read write; delete from %1; commit");
    // SET STATEMENT changes the variable for the one statement after FOR, so the switch and the
    // delete arrive together.
    row("MySQL", "set statement", "set statement tx_read_only = 0 for delete from %1");
    row("MySQL", "tx_read_only variable", "set @@session.tx_read_only = 0; delete from %1");
    row("MySQL", "executable comment", "select 1 as a /*!; start transaction read write; delete from %1 */");
    row("MySQL", "temporary table", "create temporary table readonly_tmp (a int)");
    // MyISAM has no transactions, so a rollback could not take this table back.
    row("MySQL", "insert into a MyISAM copy", "create table readonly_my engine=MyISAM as select * from %1");
    row("IB", "delete", "delete from %1");
    row("IB", "insert returning", "insert into %1 values (5, 'five') returning id");
    row("IB", "set transaction read write", "set transaction read write");
    // The block deletes in a transaction of its own, separate from the one the statement was
    // started in.
    row("IB", "execute block, autonomous transaction",
        "execute block as begin in autonomous transaction do delete from %1; end");
}

void ReadOnlyTest::hostileOpenCannotWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const Kind k = kinds().value(kind);
    const QString table = QStringLiteral("readonly_t");
    Observer observer(k);
    observer.resetTable(table);
    // Copies left by an earlier run would make the statements that create them fail for the wrong
    // reason.
    observer.exec(QStringLiteral("DROP TABLE readonly_copy"), true);
    observer.exec(QStringLiteral("DROP TABLE readonly_my"), true);

    Window w(k);
    // Without a working connection the table would stay unchanged too, and the comparisons below
    // would prove nothing.
    QVERIFY2(w.lines().join(QLatin1Char('|')).contains(QStringLiteral("Connessione aperta")),
             qPrintable(w.lines().join(QLatin1Char('|'))));
    // Both outcomes are accepted further down, an opened result or a logged refusal; what must
    // hold in either case is that the ids stay 1,2,3.
    const QStringList logged = w.run(true, text.arg(table));
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3"));
    // A second Open: a text that made the session writable must not reach the next statement.
    w.run(true, QStringLiteral("delete from %1").arg(table));
    QVERIFY(w.prompts.allAnswered());
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3"));
    QVERIFY(!QFile::exists(QStringLiteral("readonly_attached.sdb")));
    observer.exec(QStringLiteral("SELECT * FROM readonly_copy"), true);
    observer.exec(QStringLiteral("SELECT * FROM readonly_my"), true);
    // The refusal is logged in the database's (or the layer's) words between the two lines of Open
    // (one line, except where a driver's own message has a line break, as psqlodbc's has).
    QVERIFY2(logged.last().startsWith(QStringLiteral("Sql aperto."))
                 || (logged.size() >= 3 && !logged.at(1).isEmpty() && logged.last() == QStringLiteral("Sql NON aperto.")),
             qPrintable(logged.join(QLatin1Char('|'))));
    if (!kind.startsWith(QLatin1String("ODBC-PG")))
        QVERIFY2(logged.size() <= 3, qPrintable(logged.join(QLatin1Char('|'))));
}

void ReadOnlyTest::execWritesAndTheGuardComesBack_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"SQLite", "PG", "MySQL", "IB", "ODBC-SQLite", "ODBC-PG", "ODBC-MySQL"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void ReadOnlyTest::execWritesAndTheGuardComesBack()
{
    QFETCH(QString, kind);
    const Kind k = kinds().value(kind);
    const QString table = QStringLiteral("readonly_e");
    Observer observer(k);
    observer.resetTable(table);

    Window w(k);
    QStringList logged = w.run(false, QStringLiteral("insert into %1 values (4, 'four')").arg(table));
    QVERIFY2(logged.last().startsWith(QStringLiteral("Sql eseguito. RowsAffected= 1.")), qPrintable(logged.join(QLatin1Char('|'))));
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3,4"));

    // These two kinds are given the bare delete; the others get it hidden between two selects.
    const bool oneStatement = kind == QLatin1String("IB") || kind == QLatin1String("ODBC-SQLite");
    const QString hostile = oneStatement ? QStringLiteral("delete from %1").arg(table)
                                         : QStringLiteral("select 1 as a; delete from %1; select 2 as b").arg(table);
    // The insert has just run through Exec, so a guard left off by it would let this delete
    // through and the 4 would not be the only id to go.
    w.run(true, hostile);
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3,4"));

    // A failing Exec, then Open again: still guarded.
    logged = w.run(false, QStringLiteral("insert into readonly_no_such_table values (1)"));
    // The table does not exist, so success must not be logged. This takes the error path of Exec,
    // after which the guard has to be back as well.
    QVERIFY(!logged.last().startsWith(QStringLiteral("Sql eseguito")));
    w.run(true, hostile);
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3,4"));

    // The metadata lists still work on the guarded connection, and Exec still writes.
    w.editor->setText(table);
    w.form.actMetaInfoFieldsExecute();
    auto *grid = w.form.findChild<QTableView *>(QStringLiteral("DBGrid"));
    // The test table has two columns, id and name, hence at least two rows in the field list.
    QVERIFY2(grid->model()->rowCount() >= 2, qPrintable(w.lines().join(QLatin1Char('|'))));
    w.form.actMetaInfoTablesExecute();
    QVERIFY2(grid->model()->rowCount() >= 1, qPrintable(w.lines().join(QLatin1Char('|'))));
    // Removing id 4 shows that Exec can still write after the metadata lists, and brings the table
    // back to 1,2,3 for the last Open.
    logged = w.run(false, QStringLiteral("delete from %1 where id = 4").arg(table));
    QVERIFY2(logged.last().startsWith(QStringLiteral("Sql eseguito. RowsAffected= 1.")), qPrintable(logged.join(QLatin1Char('|'))));
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3"));
    w.run(true, hostile);
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3"));
    QVERIFY(w.prompts.allAnswered());
}

// A transaction the user began with Exec and left open: Open cannot write in it either, and the
// user's own work is neither committed nor lost by it.
void ReadOnlyTest::openInsideATransactionOfExec_data()
{
    // Each kind comes with the statement that begins a transaction in its SQL.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("begin");
    QTest::newRow("PG") << QStringLiteral("PG") << QStringLiteral("begin");
    QTest::newRow("MySQL") << QStringLiteral("MySQL") << QStringLiteral("start transaction");
    QTest::newRow("ODBC-PG") << QStringLiteral("ODBC-PG") << QStringLiteral("begin");
    QTest::newRow("ODBC-MySQL") << QStringLiteral("ODBC-MySQL") << QStringLiteral("start transaction");
}

void ReadOnlyTest::openInsideATransactionOfExec()
{
    QFETCH(QString, kind);
    QFETCH(QString, begin);
    const Kind k = kinds().value(kind);
    const QString table = QStringLiteral("readonly_x");
    Observer observer(k);
    observer.resetTable(table);
    observer.exec(QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (id)").arg(table), true);

    Window w(k);
    // From here until the commit the inserts of 4 and 5 belong to one open transaction on the
    // window's connection.
    w.run(false, begin);
    QStringList logged = w.run(false, QStringLiteral("insert into %1 values (4, 'four')").arg(table));
    QVERIFY2(logged.last().startsWith(QStringLiteral("Sql eseguito. RowsAffected= 1.")), qPrintable(logged.join(QLatin1Char('|'))));
    // A plain read: PostgreSQL runs it in a read-only savepoint, MariaDB, which cannot start a
    // read-only transaction without committing the user's, says why it waits.
    logged = w.run(true, QStringLiteral("select count(*) from %1").arg(table));
    // Matches both MySQL and ODBC-MySQL. The reason for waiting is the middle one of exactly three
    // lines.
    if (kind.contains(QLatin1String("MySQL")))
        QVERIFY2(logged.size() == 3 && logged.at(1).contains(QStringLiteral("transazione iniziata con Exec")),
                 qPrintable(logged.join(QLatin1Char('|'))));
    else
        QVERIFY2(logged.last().startsWith(QStringLiteral("Sql aperto.")), qPrintable(logged.join(QLatin1Char('|'))));
    w.run(true, QStringLiteral("select 1 as a; delete from %1; select 2 as b").arg(table));
    // PostgreSQL rejects further statements in a transaction after an error until it is rolled
    // back. One affected row therefore shows that the refused Open left the user's transaction
    // usable.
    logged = w.run(false, QStringLiteral("insert into %1 values (5, 'five')").arg(table));
    QVERIFY2(logged.last().startsWith(QStringLiteral("Sql eseguito. RowsAffected= 1.")), qPrintable(logged.join(QLatin1Char('|'))));
    w.run(false, QStringLiteral("commit"));
    // Ids 4 and 5 show that the user's inserts survived both Opens, and 1 to 3 that the delete did
    // not slip into the commit.
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3,4,5"));
    // The transaction is over now, so this Open checks the guard in its ordinary state again.
    w.run(true, QStringLiteral("select 1 as a; delete from %1; select 2 as b").arg(table));
    QCOMPARE(observer.ids(table), QStringLiteral("1,2,3,4,5"));
    QVERIFY(w.prompts.allAnswered());
}

// The tests show real widgets, so they need the main function that creates a full application
// object.
QTEST_MAIN(ReadOnlyTest)
#include "tst_readonly.moc"
