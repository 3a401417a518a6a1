/*
 * Runs one set of behaviour checks against five kinds of database: SQLite, PostgreSQL, MySQL,
 * Firebird and ODBC. A table maps the kind's name to its connection parameters and to the SQL that
 * has to differ; the data functions turn that table into test rows, and a test looks its row up
 * again by name. Tests connect through one helper, which hands back null and leaves the reason in
 * a member for the assertion to print. Tables made by a test are dropped before and after it,
 * because the databases outlive a single test function. Engine errors are caught and compared as
 * values, so a refusal can be an expected result.
 */
#include "dal/connection.h"
#include "dal/query.h"
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace dal;

namespace {

// What differs between the kinds: how to reach a database, and the few statements that cannot be
// written the same way everywhere. Everything else in this file is the same for every kind.
struct KindInfo
{
    // The table in kinds() fills these members by position, so a new field or a changed order has
    // to be matched in all five entries.
    QString driverId;
    // A function rather than a ready list: building the table touches no server, and a database is
    // set up when a test first connects to it.
    std::function<ParamList()> params;
    QString fromDual;        // a FROM clause for a SELECT of literals, where the engine needs one
    // PostgreSQL, MySQL and Firebird can report the text they received, which shows whether the
    // layer altered it on the way.
    QString echoExpr;        // an expression giving the text of the running statement; empty: none
    // The statement yields a single row at its very end, so opening it cannot return early with a
    // first packet.
    QString longStatement;   // runs for many seconds
    // The failure is computed from the row number. PostgreSQL divides by 100000 - g, which is 0 at
    // g = 100000. Firebird reaches a divisor of 99999 - 99000 - 999 = 0 at a.i = 99, b.i = 999,
    // where r is 100000. In MySQL the scalar subquery finds two rows once s.seq is 100000, and
    // none before that.
    QString lateErrorRows;   // 100,000 rows whose last one raises an error
    // The wide columns use a one-byte character set on MySQL and Firebird. At four bytes a
    // character, 9000 characters need 36,000 bytes, above Firebird's VARCHAR limit of 32,765, and
    // both wide columns together need 68,768, above MySQL's row limit of 65,535.
    QString textTable;       // qc_text (v, e, edge, big): 10, 10, 8192 and 9000 declared characters
    QString sessionId;       // this session's id on the server; empty: sessions cannot be terminated
    // The id read with sessionId is put in with QString::arg, so an id of 57 gives "KILL 57" on
    // MySQL. An empty text keeps the kind out of the reconnect test.
    QString terminate;       // run on a second connection to end session %1
};

// Created at the first call and removed with its contents when the program ends, so the files in
// it last for the whole run.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The path is the same at each call, so a table made over one connection is there for the next one
// too.
ParamList sqliteParams()
{
    return testservers::sqliteFile(scratch().filePath(QStringLiteral("conformance.sdb")));
}

ParamList firebirdParams()
{
    // The static makes the database once, at the first Firebird connection; later calls reuse the
    // file name.
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_conformance.fdb"));
    return testservers::firebirdFile(file);
}

ParamList odbcParams()
{
    // The data source is an SQLite one, which is why the ODBC entry in kinds() shares the SQLite
    // statements.
    return testservers::odbcSource(testservers::odbcSqliteDsn());
}

// sqliteodbc counts every '?' outside quotes as a parameter marker, comments included, and then
// refuses the statement ("parameter marker count incorrect"); it has no setting that stops this.
// psqlodbc through "beta_pg" wraps a SELECT in DECLARE CURSOR (UseDeclareFetch, which the streaming
// tests need) and appends its FETCH on the same line, where a closing line comment swallows it. The
// MariaDB data source passes the text as it is and lets the engine show what it received.
ParamList odbcUnchangedTextParams()
{
    testservers::exportClientEnvironment();
    ParamList params;
    params.add(QStringLiteral("DataSource"), testservers::odbcMariaDbDsn());
    params.add(QStringLiteral("User_Name"), testservers::mariadb().value(QStringLiteral("User_Name")));
    params.add(QStringLiteral("Password"), testservers::mariadb().value(QStringLiteral("Password")));
    return params;
}

// count(*) has to run through the whole recursion of 2,000,000,000 steps before it can give its
// one row.
const QString sqliteLong = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) SELECT count(*) FROM c");
// CASE evaluates json('{') for x = 100000 alone, where the malformed JSON raises the error; the
// rows before it get labels such as 'row 1'.
const QString sqliteLateError = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000)\n"
    "SELECT x, CASE WHEN x = 100000 THEN json('{') ELSE 'row ' || x END AS label FROM c");
const QString sqliteTextTable =
    QStringLiteral("CREATE TABLE qc_text (v VARCHAR(10), e VARCHAR(10), edge VARCHAR(8192), big VARCHAR(9000))");

// QMap keeps its keys sorted, so the test rows come in the order IB, MySQL, ODBC, PG, SQLite. A
// lookup with value() returns a copy, and for an unknown name an entry whose params function is
// empty and cannot be called.
const QMap<QString, KindInfo> &kinds()
{
    static const QMap<QString, KindInfo> table{
        {QStringLiteral("SQLite"),
         {QStringLiteral("SQLite"), sqliteParams, {}, {}, sqliteLong, sqliteLateError, sqliteTextTable, {}, {}}},
        {QStringLiteral("PG"),
         {QStringLiteral("PG"), testservers::postgres, {}, QStringLiteral("current_query()"),
          QStringLiteral("SELECT pg_sleep(30)"),
          QStringLiteral("SELECT g, 100000 / (100000 - g) AS label FROM generate_series(1, 100000) AS g"),
          QStringLiteral("CREATE TABLE qc_text (v VARCHAR(10), e VARCHAR(10), edge VARCHAR(8192), big VARCHAR(9000))"),
          QStringLiteral("SELECT pg_backend_pid()"), QStringLiteral("SELECT pg_terminate_backend(%1)")}},
        {QStringLiteral("MySQL"),
         {QStringLiteral("MySQL"), testservers::mariadb, {},
          QStringLiteral("(SELECT info FROM information_schema.processlist WHERE id = CONNECTION_ID())"),
          QStringLiteral("SELECT SLEEP(30)"),
          QStringLiteral("SELECT s.seq, (SELECT x.seq FROM seq_1_to_2 x WHERE s.seq = 100000) AS label "
                         "FROM seq_1_to_100000 s"),
          QStringLiteral("CREATE TABLE qc_text (v VARCHAR(10), e VARCHAR(10), edge VARCHAR(8192) CHARACTER SET latin1,"
                         " big VARCHAR(9000) CHARACTER SET latin1)"),
          QStringLiteral("SELECT CONNECTION_ID()"), QStringLiteral("KILL %1")}},
        {QStringLiteral("IB"),
         {QStringLiteral("IB"), firebirdParams, QStringLiteral(" FROM RDB$DATABASE"),
          QStringLiteral("(SELECT FIRST 1 s.MON$SQL_TEXT FROM MON$STATEMENTS s "
                         "WHERE s.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND s.MON$STATE = 1)"),
          QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d"),
          QStringLiteral("WITH RECURSIVE n (i) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT i + 1 FROM n WHERE i < 999)\n"
                         "SELECT a.i * 1000 + b.i + 1 AS r, 100000 / (99999 - a.i * 1000 - b.i) AS label "
                         "FROM n a, n b WHERE a.i < 100"),
          QStringLiteral("CREATE TABLE qc_text (v VARCHAR(10), e VARCHAR(10), edge VARCHAR(8192) CHARACTER SET NONE,"
                         " big VARCHAR(9000) CHARACTER SET NONE)"),
          QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"),
          QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1")}},
        {QStringLiteral("ODBC"),
         {QStringLiteral("ODBC"), odbcParams, {}, {}, sqliteLong, sqliteLateError, sqliteTextTable, {}, {}}},
    };
    return table;
}

// Meant to be called from a _data function. Without a predicate all kinds get a row; with one, the
// kinds it rejects are left out of the run altogether rather than skipped.
void addKindRows(const std::function<bool(const KindInfo &)> &wanted = {})
{
    QTest::addColumn<QString>("kind");
    for (auto it = kinds().cbegin(); it != kinds().cend(); ++it) {
        if (!wanted || wanted(it.value()))
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
}

// Cancels the waited-for statement after a delay, as a user pressing Cancel in the Working box.
class CancellingWaiter : public Waiter
{
public:
    int delayMs = 500;
    bool offeredCancel = false;
    QElapsedTimer sinceCancel;

    // The timer has to be pending before the inner waiter takes over, as this call does not return
    // until that one does. Work in other execution modes is passed straight on and is not
    // cancelled.
    void wait(PendingWork &work) override
    {
        if (work.mode() == ExecutionMode::CancelDialog) {
            offeredCancel = work.canCancel();
            // With the work as context object, the callback is dropped if the work is destroyed
            // before the delay is over, so the captured reference is not used after its end.
            QTimer::singleShot(delayMs, &work, [this, &work] {
                // Started before cancel() is called, so the time spent in that call counts towards
                // the one-second limit.
                sinceCancel.start();
                work.cancel();
            });
        }
        m_inner.wait(work);
    }

private:
    EventLoopWaiter m_inner;
};

} // namespace

// The same behaviour on every kind of database: the connection is the data column.
class TestConnectionConformance : public QObject
{
    Q_OBJECT

    QString m_connectError;

    // Builds a connection from the kind's entry and opens it. The adjust callback runs after the
    // standard parameters are set and before connecting, so it can replace them, set options or
    // attach to signals that fire during the connect. On failure the result is null and
    // m_connectError holds the reason; success clears it.
    std::unique_ptr<Connection> connectTo(const QString &kind, const std::function<void(Connection &)> &adjust = {})
    {
        // The reference is bound to the copy that value() returns, which lives on until the end of
        // this function.
        const KindInfo &info = kinds().value(kind);
        auto connection = std::make_unique<Connection>();
        connection->setDriverId(info.driverId);
        connection->params() = info.params();
        if (adjust)
            adjust(*connection);
        const auto error = dbErrorOf([&] { connection->setConnected(true); });
        m_connectError = error ? kind + QStringLiteral(": cannot connect: ") + error->message() : QString();
        return error ? nullptr : std::move(connection);
    }

    // The engine's message, or nothing when the command ran.
    static QString exec(Connection &c, const QString &sql)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        const auto error = dbErrorOf([&] { q.execSQL(); });
        return error ? error->message() : QString();
    }

    // Gives the first column of the first row as text. A failure comes back in the same string
    // behind "error: ", so a comparison with an expected value also prints the engine's message,
    // and callers can test for the prefix.
    static QString scalar(Connection &c, const QString &sql)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        if (const auto error = dbErrorOf([&] { q.open(); }))
            return QStringLiteral("error: ") + error->message();
        return q.fieldText(0);
    }

private slots:
    void connectsRunsAndDisconnects_data() { addKindRows(); }
    void connectsRunsAndDisconnects()
    {
        QFETCH(QString, kind);
        QStringList events;
        // The handlers are attached in the adjust callback because connectTo returns only after
        // the connect is over. The list is declared first, so it outlives the connection whose
        // signals append to it.
        auto c = connectTo(kind, [&](Connection &connection) {
            connect(&connection, &Connection::beforeConnect, this, [&] { events << "before"; });
            connect(&connection, &Connection::afterConnect, this, [&] { events << "after"; });
            connect(&connection, &Connection::afterDisconnect, this, [&] { events << "disconnect"; });
        });
        QVERIFY2(c, qPrintable(m_connectError));
        // fromDual starts with its own blank: Firebird gets "SELECT 6 * 7 FROM RDB$DATABASE", the
        // other kinds the bare SELECT.
        QCOMPARE(scalar(*c, "SELECT 6 * 7" + kinds().value(kind).fromDual), QStringLiteral("42"));
        DB_VERIFY(c->setConnected(false));
        // Comparing the whole list checks the order and also that no signal came twice.
        QCOMPARE(events, QStringList({"before", "after", "disconnect"}));
    }

    // Two server kinds with two faults make four rows; a row replaces a single parameter, so the
    // failure can be put down to that one.
    void aServerThatRefusesGivesOneClearError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        for (const char *kind : {"PG", "MySQL"}) {
            QTest::addRow("%s: wrong password", kind) << kind << "Password" << "not-the-password-9f3";
            QTest::addRow("%s: nothing listening", kind) << kind << "Port" << QString::number(testservers::closedPort());
        }
    }
    void aServerThatRefusesGivesOneClearError()
    {
        QFETCH(QString, kind);
        QFETCH(QString, param);
        QFETCH(QString, value);
        // Without this check a server that is down would make the refusals below pass for the
        // wrong reason.
        QVERIFY2(connectTo(kind), qPrintable(m_connectError));  // the right settings do connect
        Connection c;
        c.setDriverId(kinds().value(kind).driverId);
        c.params() = kinds().value(kind).params();
        c.params().setValue(param, value);
        QElapsedTimer timer;
        timer.start();
        const auto error = dbErrorOf([&] { c.setConnected(true); });
        // Bounds the wait: a refusal has to be reported within 15 seconds and must not hang on a
        // long connect timeout.
        QVERIFY(timer.elapsed() < 15000);
        QVERIFY(error);
        QCOMPARE(error->kind(), DbError::Kind::Connection);
        QVERIFY(!error->message().isEmpty());
        // The password sent is an unusual text, so finding it in the message can only mean that
        // the message repeats it.
        QVERIFY2(!error->message().contains("not-the-password-9f3"), qPrintable(error->message()));
        QVERIFY(!c.connected());
    }

    void formatOptionsChangeFetchedData_data() { addKindRows(); }
    void formatOptionsChangeFetchedData()
    {
        QFETCH(QString, kind);
        const KindInfo &info = kinds().value(kind);
        auto c = connectTo(kind);
        QVERIFY2(c, qPrintable(m_connectError));
        // The result is ignored on purpose: normally the table does not exist and the engine
        // complains.
        exec(*c, "DROP TABLE qc_text");
        // The check macros leave the function at the first failure, and the guard still drops the
        // table then. Locals end in reverse order, so the query goes first, then the table, then
        // the connection.
        const auto dropAfter = qScopeGuard([&] { exec(*c, "DROP TABLE qc_text"); });
        QCOMPARE(exec(*c, info.textTable), QString());
        QCOMPARE(exec(*c, "INSERT INTO qc_text (v, e, edge, big) VALUES ('ab   ', '', 'x', 'y')"), QString());

        Query q;
        q.setConnection(c.get());
        q.setSql({"SELECT v, e, edge, big FROM qc_text"});
        // The options are changed on the connection while the query is closed, and the next open
        // must follow them. Here 'ab   ' loses its three blanks and the empty string stays a
        // non-null value.
        c->options().format.strsTrim = true;
        c->options().format.strsEmpty2Null = false;
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("ab"));
        QVERIFY(!q.isNull(1));
        QCOMPARE(q.fieldText(1), QString());
        QCOMPARE(q.fields().at(0).kind, FieldKind::Text);
        QCOMPARE(q.fields().at(0).size, 10);
        QCOMPARE(q.fields().at(2).kind, FieldKind::Text);
        // With the default limit 8192 characters still count as a string, while the 9000 of the
        // next column make it long text.
        QCOMPARE(q.fields().at(2).size, 8192);
        QCOMPARE(q.fields().at(3).kind, FieldKind::LongText);
        q.close();

        c->options().format.strsTrim = false;
        // The same row read with both options turned round: the blanks stay and the empty string
        // becomes null.
        c->options().format.strsEmpty2Null = true;
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("ab   "));
        QVERIFY(q.isNull(1));
        q.close();

        // The size limit is the connection's: raised, the 9000-character column is a string again.
        DB_VERIFY(c->setConnected(false));
        c->options().format.maxStringSize = 9000;
        DB_VERIFY(c->setConnected(true));
        // The query was not attached again: it has to work over the new link of the same
        // connection object.
        DB_VERIFY(q.open());
        QCOMPARE(q.fields().at(3).kind, FieldKind::Text);
        QCOMPARE(q.fields().at(3).size, 9000);
    }

    void markersInLiteralsAndCommentsReachTheEngine_data() { addKindRows(); }
    void markersInLiteralsAndCommentsReachTheEngine()
    {
        QFETCH(QString, kind);
        // A copy, unlike in the other tests, because the ODBC case changes two of its fields.
        KindInfo info = kinds().value(kind);
        if (kind == QLatin1String("ODBC")) {
            info.params = odbcUnchangedTextParams;
            // The ODBC data source used here leads to MariaDB, so the MySQL expression is the one
            // that works there.
            info.echoExpr = kinds().value(QStringLiteral("MySQL")).echoExpr;
        }
        // connectTo has already set the kind's usual parameters; this replaces the whole list,
        // which makes a difference for ODBC alone.
        auto c = connectTo(kind, [&](Connection &connection) { connection.params() = info.params(); });
        QVERIFY2(c, qPrintable(m_connectError));
        // Kinds without an echo select a dash, so that ':x' is column 1 and the later columns keep
        // their positions everywhere.
        const QString echo = info.echoExpr.isEmpty() ? QStringLiteral("'-'") : info.echoExpr;
        // The marker characters stand in quotes, in a block comment and in a closing line comment,
        // and 'it''s' adds a doubled quote that must not upset the scan for the end of a literal.
        const QStringList lines{"SELECT " + echo + " AS q, ':x' AS a, '&x' AS b, '!x' AS c, '?' AS d, 'it''s' AS e"
                                    + info.fromDual + " /* :y ? &z !w */",
                                "-- :q ? &r !s"};
        Query q;
        q.setConnection(c.get());
        q.setSql(lines);
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(1), QStringLiteral(":x"));
        QCOMPARE(q.fieldText(2), QStringLiteral("&x"));
        QCOMPARE(q.fieldText(3), QStringLiteral("!x"));
        QCOMPARE(q.fieldText(4), QStringLiteral("?"));
        QCOMPARE(q.fieldText(5), QStringLiteral("it's"));
        if (!info.echoExpr.isEmpty())
            QCOMPARE(q.fieldText(0), lines.join('\n'));  // what the engine itself recorded
    }

    void cancelStopsALongStatementWithinOneSecond_data() { addKindRows(); }
    void cancelStopsALongStatementWithinOneSecond()
    {
        QFETCH(QString, kind);
        const KindInfo &info = kinds().value(kind);
        auto c = connectTo(kind);
        QVERIFY2(c, qPrintable(m_connectError));
        QVERIFY(c->canCancel());
        CancellingWaiter waiter;
        installWaiter(&waiter);
        // Declared after the waiter, so on an early exit the global pointer is cleared before the
        // waiter itself is gone.
        auto restore = qScopeGuard([] { installWaiter(nullptr); });

        Query q;
        q.setConnection(c.get());
        q.setExecutionMode(ExecutionMode::CancelDialog);
        q.setSql({info.longStatement});
        const auto error = dbErrorOf([&] { q.open(); });
        // Read straight after open returns, before other work can add to the time. It is -1 when
        // the cancel was never sent, and the check below rejects that value.
        const qint64 afterCancel = waiter.sinceCancel.isValid() ? waiter.sinceCancel.elapsed() : -1;
        // The waiter is taken out by hand here, so that the query at the end of the test runs
        // without it; the guard has nothing left to do.
        restore.dismiss();
        installWaiter(nullptr);
        QVERIFY(waiter.offeredCancel);
        QVERIFY2(error, "the long statement was not stopped");
        QCOMPARE(error->kind(), DbError::Kind::Cancelled);
        // The user must see the layer's own text for a cancel, not the differing messages of the
        // engines.
        QCOMPARE(error->message(), operationAbortedText());
        QVERIFY2(afterCancel >= 0 && afterCancel < 1000, qPrintable(QString::number(afterCancel)));
        qInfo("%s: returned %lld ms after the cancel", qPrintable(kind), afterCancel);
        QVERIFY(!q.isActive());
        QCOMPARE(scalar(*c, "SELECT 1" + info.fromDual), QStringLiteral("1"));  // still usable
    }

    void rowsComeInPacketsOnlyWhenAsked_data() { addKindRows(); }
    void rowsComeInPacketsOnlyWhenAsked()
    {
        QFETCH(QString, kind);
        auto c = connectTo(kind);
        QVERIFY2(c, qPrintable(m_connectError));
        // The counts below rest on this default: 500 rows at open, 500 more with the next packet.
        QCOMPARE(c->options().fetch.rowsetSize, 500);
        Query q;
        q.setConnection(c.get());
        // The last row raises an error: a backend that read the whole result first would fail
        // at open; a streaming one meets it only when the fetching gets there.
        q.setSql({kinds().value(kind).lateErrorRows});
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 500);
        QVERIFY(q.canFetchMore());
        int fetched = 0;
        // The assignment stands inside the macro so that an error thrown by the fetch is reported
        // as a test failure.
        DB_VERIFY(fetched = q.fetchMore());
        QCOMPARE(fetched, 500);
        QCOMPARE(q.recordCount(), 1000);
        // Runs on from row 1001 into the failing row 100000; the error must not cost the 99,999
        // rows already received.
        const auto error = dbErrorOf([&] { q.fetchAll(); });
        QVERIFY2(error, "the error planted in the last row never came");
        QCOMPARE(q.recordCount(), 99999);  // every row before it arrived
        // After the error the query counts as finished, so a caller that loops on canFetchMore
        // comes to an end.
        QVERIFY(!q.canFetchMore());
    }

    void readOnlyRuleGovernsTheUpdatePath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readOnly");
        for (const QString &kind : kinds().keys()) {
            QTest::addRow("%s: read only", qPrintable(kind)) << kind << true;
            QTest::addRow("%s: writable", qPrintable(kind)) << kind << false;
        }
    }
    void readOnlyRuleGovernsTheUpdatePath()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readOnly);
        auto c = connectTo(kind);
        QVERIFY2(c, qPrintable(m_connectError));
        exec(*c, "DROP TABLE qc_rw");
        const auto dropAfter = qScopeGuard([&] { exec(*c, "DROP TABLE qc_rw"); });
        QCOMPARE(exec(*c, "CREATE TABLE qc_rw (id INTEGER, name VARCHAR(20))"), QString());
        // Creating and filling the table comes before the options are set, so these statements run
        // as ordinary writes.
        QCOMPARE(exec(*c, "INSERT INTO qc_rw (id, name) VALUES (1, 'one')"), QString());

        // The rule as Connect applies it: transactions, the connection's and the query's update options.
        c->options().tx.readOnly = readOnly;
        c->options().update.readOnly = readOnly;
        Query q;
        q.setConnection(c.get());
        q.updateOptions().readOnly = readOnly;
        q.updateOptions().updateChangedFields = false;
        q.setSql({"SELECT id, name FROM qc_rw"});
        DB_VERIFY(q.open());
        // When writable, the row goes from (1, one) to (1, uno), then (2, two) is added and row 0
        // is deleted, which leaves (2, two). When read only, all three calls must fail and (1,
        // one) remains.
        const auto update = dbErrorOf([&] { q.updateRow(0, {1, QStringLiteral("uno")}); });
        const auto insert = dbErrorOf([&] { q.insertRow({2, QStringLiteral("two")}); });
        const auto remove = dbErrorOf([&] { q.deleteRow(0); });
        for (const auto &error : {update, insert, remove}) {
            QCOMPARE(error.has_value(), readOnly);
            if (error)
                QCOMPARE(error->kind(), DbError::Kind::ReadOnly);
        }
        // The count is 1 in both cases, so it is the name checked next that tells them apart.
        QCOMPARE(scalar(*c, "SELECT COUNT(*) FROM qc_rw"), QStringLiteral("1"));
        QCOMPARE(scalar(*c, "SELECT name FROM qc_rw"), readOnly ? QStringLiteral("one") : QStringLiteral("two"));
    }

    void readOnlyTransactionsAreRefusedByTheEngine_data() { addKindRows(); }
    void readOnlyTransactionsAreRefusedByTheEngine()
    {
        QFETCH(QString, kind);
        auto c = connectTo(kind);
        QVERIFY2(c, qPrintable(m_connectError));
        exec(*c, "DROP TABLE qc_tx");
        const auto dropAfter = qScopeGuard([&] { exec(*c, "DROP TABLE qc_tx"); });
        QCOMPARE(exec(*c, "CREATE TABLE qc_tx (id INTEGER, name VARCHAR(20))"), QString());
        QCOMPARE(exec(*c, "INSERT INTO qc_tx (id, name) VALUES (1, 'one')"), QString());
        // Only the transaction is read-only: the layer lets the write through, the engine stops it.
        c->options().tx.readOnly = true;
        Query q;
        q.setConnection(c.get());
        q.setSql({"SELECT id, name FROM qc_tx"});
        DB_VERIFY(q.open());
        // The update options stay as they are, so nothing in the layer should hold the write back
        // before it reaches the engine.
        const auto error = dbErrorOf([&] { q.updateRow(0, {1, QStringLiteral("uno")}); });
        QVERIFY2(error, "a read-only transaction wrote a row");
        // The engine's refusal, not the layer's (an engine's may also be reported as ReadOnly).
        QVERIFY2(!error->message().startsWith(QStringLiteral("Il data set è in sola lettura")),
                 qPrintable(error->message()));
        QCOMPARE(scalar(*c, "SELECT name FROM qc_tx"), QStringLiteral("one"));
        // The connection is left fit for the next write.
        c->options().tx.readOnly = false;
        // The same query, still open since before the refusal, repeats the same update and must
        // now succeed.
        DB_VERIFY(q.updateRow(0, {1, QStringLiteral("uno")}));
        QCOMPARE(scalar(*c, "SELECT name FROM qc_tx"), QStringLiteral("uno"));
    }

    void aTerminatedSessionIsReopened_data()
    {
        // Leaves the rows for IB, MySQL and PG; SQLite and ODBC have no statement to end a
        // session.
        addKindRows([](const KindInfo &info) { return !info.terminate.isEmpty(); });
    }
    void aTerminatedSessionIsReopened()
    {
        QFETCH(QString, kind);
        const KindInfo &info = kinds().value(kind);
        // A session cannot be relied on to end itself and report back, so a second connection does
        // it and stays open for both rounds.
        auto killer = connectTo(kind);
        QVERIFY2(killer, qPrintable(m_connectError));
        for (const bool autoReconnect : {false, true}) {
            // The option is set before connecting, so it is in force for the whole life of the
            // link.
            auto c = connectTo(kind, [&](Connection &connection) { connection.options().resource.autoReconnect = autoReconnect; });
            QVERIFY2(c, qPrintable(m_connectError));
            const QString before = scalar(*c, info.sessionId);
            QVERIFY2(!before.startsWith("error"), qPrintable(before));
            QCOMPARE(exec(*killer, info.terminate.arg(before)), QString());

            // The first statement after the kill is the one that meets the dead link.
            const QString after = scalar(*c, info.sessionId);
            if (autoReconnect) {
                // Has to come before the comparison of ids: an error text also differs from the
                // old id and would pass as a new session.
                QVERIFY2(!after.startsWith("error"), qPrintable(after));
                QVERIFY(after != before);  // a new session answered
            } else {
                QVERIFY2(after.startsWith("error"), "the terminated session still answered");
            }
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI; the single-shot timer of the cancel test
// needs its event handling. The include below brings in the moc output, needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestConnectionConformance)
#include "tst_connection_conformance.moc"
