// The PostgreSQL and MySQL/MariaDB backends, driven directly through the Backend interface against
// the loopback test servers. Every test runs once per kind.
#include "dal/backend.h"
#include "dal/backends/mariadb/mariadbbackend.h"
#include "dal/backends/postgres/postgresbackend.h"
#include "dal/metacolumns.h"
#include "tests/testlib/testservers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

using dal::Backend;
using dal::DbError;
using dal::FieldKind;
using dal::RowStore;

Q_DECLARE_METATYPE(dal::FieldKind)

namespace {

struct Server
{
    QString kind;  // the driver identifier
    dal::ParamList params;
    QString sleepTenSeconds;
    QString slowRows;         // 100,000 rows, each taking a millisecond to make
    QString rows;             // %1 rows of one integer column "n", 1 to %1
    QString millionRows;      // 1,000,000 rows: a number and 32 characters
    QString sessionId;
    QString killSession;      // %1: a session id
};

Server server(const QString &kind)
{
    if (kind == QLatin1String("PG")) {
        return {kind,
                testservers::postgres(),
                QStringLiteral("SELECT pg_sleep(10)"),
                QStringLiteral("SELECT g, pg_sleep(0.001) FROM generate_series(1, 100000) g"),
                QStringLiteral("SELECT g AS n FROM generate_series(1, %1) g"),
                QStringLiteral("SELECT g, md5(g::text) FROM (SELECT generate_series(1, 1000000) AS g) s"),
                QStringLiteral("SELECT pg_backend_pid()"),
                QStringLiteral("SELECT pg_terminate_backend(%1)")};
    }
    return {kind,
            testservers::mariadb(),
            QStringLiteral("SELECT SLEEP(10)"),
            QStringLiteral("SELECT seq, SLEEP(0.001) FROM seq_1_to_100000"),
            QStringLiteral("SELECT seq AS n FROM seq_1_to_%1"),
            QStringLiteral("SELECT seq, md5(seq) FROM seq_1_to_1000000"),
            QStringLiteral("SELECT CONNECTION_ID()"),
            QStringLiteral("KILL %1")};
}

dal::ConnectionSettings settingsFor(const Server &s)
{
    dal::ConnectionSettings settings;
    settings.driverId = s.kind;
    settings.params = s.params;
    settings.loginTimeoutSeconds = 5;
    return settings;
}

std::unique_ptr<Backend> openBackend(const Server &s)
{
    auto backend = dal::createBackend(s.kind);
    backend->open(settingsFor(s));
    return backend;
}

// A database test never skips: an unreachable server fails the test with the server's reason.
#define OPEN_OR_FAIL(var, s)                                                                           \
    std::unique_ptr<Backend> var;                                                                      \
    try {                                                                                              \
        var = openBackend(s);                                                                          \
    } catch (const DbError &e) {                                                                       \
        QFAIL(qPrintable(QStringLiteral("%1 test server not reachable: %2").arg((s).kind, e.message()))); \
    }

// A statement that fails where the test expects it to run fails the test with the server's message
// and the statement, and lets the test end at its next check rather than abort the whole run.
void reportFailure(const DbError &error, const QString &sql)
{
    QTest::qFail(qPrintable(QStringLiteral("%1 [%2]").arg(error.message(), sql)), __FILE__, __LINE__);
}

// Runs a statement and reads every row of its first result set (NULL as a null QString).
QList<QStringList> rowsOf(Backend &backend, const QString &sql)
{
    QList<QStringList> rows;
    try {
        auto cursor = backend.execute(sql);
        RowStore store;
        store.reset(cursor->fields());
        while (cursor->fetch(store, 500) == 500) {
        }
        for (qsizetype r = 0; r < store.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < store.columnCount(); ++c)
                row.append(store.isNull(r, c) ? QString() : store.text(r, c));
            rows.append(row);
        }
    } catch (const DbError &e) {
        reportFailure(e, sql);
    }
    return rows;
}

QString scalar(Backend &backend, const QString &sql)
{
    const QList<QStringList> rows = rowsOf(backend, sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QStringLiteral("<no row>") : rows.first().first();
}

void run(Backend &backend, const QString &sql)
{
    try {
        backend.execute(sql);
    } catch (const DbError &e) {
        reportFailure(e, sql);
    }
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int columnOf(const dal::FieldList &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return int(i);
    }
    return -1;
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PostgreSQL") << QStringLiteral("PG");
    QTest::newRow("MariaDB") << QStringLiteral("MySQL");
}

} // namespace

class TestServerBackends : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testservers::exportClientEnvironment(); }

    void connectsRunsAndCloses_data() { addKinds(); }
    void connectsRunsAndCloses()
    {
        QFETCH(QString, kind);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        QCOMPARE(backend->driverId(), kind);
        QVERIFY(backend->isOpen());
        QVERIFY(backend->isAlive());
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT 1")), QStringLiteral("1"));
        if (kind == QLatin1String("MySQL")) {
            // A half-read result must survive a user reading its first rows for minutes.
            QCOMPARE(scalar(*backend, QStringLiteral("SELECT @@SESSION.net_write_timeout")), QStringLiteral("3600"));
        }
        backend->close();
        QVERIFY(!backend->isOpen());
        QVERIFY(!backend->isAlive());
        QVERIFY_THROWS_EXCEPTION(DbError, backend->execute(QStringLiteral("SELECT 1")));
        backend->open(settingsFor(s));  // the core re-opens the same backend after a lost link
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT 2")), QStringLiteral("2"));
    }

    void refusesBadConnectionsQuicklyAndClearly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("expected");  // a fragment of the message
        const QList<std::pair<QString, QString>> kinds{{QStringLiteral("PG"), QStringLiteral("PostgreSQL")},
                                                       {QStringLiteral("MySQL"), QStringLiteral("MariaDB")}};
        for (const auto &[kind, label] : kinds) {
            const bool pg = kind == QLatin1String("PG");
            QTest::newRow(qPrintable(label + " wrong password"))
                << kind << "wrong password" << (pg ? "password authentication failed" : "Access denied");
            QTest::newRow(qPrintable(label + " closed port"))
                << kind << "closed port" << (pg ? "Connection refused" : "Can't connect");
            QTest::newRow(qPrintable(label + " every field empty")) << kind << "empty fields" << "socket";
            QTest::newRow(qPrintable(label + " client library missing"))
                << kind << "missing library" << "Libreria client";
        }
        QTest::newRow("MariaDB port not a number") << "MySQL" << "bad port" << "Porta non valida";
        QTest::newRow("PostgreSQL port not a number") << "PG" << "bad port" << "invalid integer value";
    }
    void refusesBadConnectionsQuicklyAndClearly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, trouble);
        QFETCH(QString, expected);
        const QString secret = QStringLiteral("Zq!secret-91");
        Server s = server(kind);
        std::unique_ptr<Backend> backend = dal::createBackend(kind);
        if (trouble == QLatin1String("wrong password")) {
            s.params.setValue(QStringLiteral("Password"), secret);
        } else if (trouble == QLatin1String("closed port")) {
            s.params.setValue(QStringLiteral("Password"), secret);
            s.params.setValue(QStringLiteral("Port"), QString::number(testservers::closedPort()));
        } else if (trouble == QLatin1String("bad port")) {
            s.params.setValue(QStringLiteral("Password"), secret);
            s.params.setValue(QStringLiteral("Port"), QStringLiteral("54x"));
        } else if (trouble == QLatin1String("empty fields")) {
            s.params = dal::ParamList({QStringLiteral("Server="), QStringLiteral("Database="),
                                       QStringLiteral("User_Name="), QStringLiteral("Password="),
                                       QStringLiteral("Port=")});
        } else if (trouble == QLatin1String("missing library")) {
            s.params.setValue(QStringLiteral("Password"), secret);
            backend = kind == QLatin1String("PG") ? dal::createPostgresBackend(QStringLiteral("libpq-absent.so.5"))
                                                  : dal::createMariaDbBackend(QStringLiteral("libmariadb-absent.so.3"));
        }

        QElapsedTimer clock;
        clock.start();
        std::optional<DbError> error;
        try {
            backend->open(settingsFor(s));
        } catch (const DbError &e) {
            error = e;
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(error, "the connection was opened");
        qInfo("%lld ms: %s", elapsed, qPrintable(error->message()));
        QCOMPARE(error->kind(), DbError::Kind::Connection);
        QVERIFY2(error->message().contains(expected), qPrintable(error->message()));
        QVERIFY2(!error->message().contains(secret), qPrintable(error->message()));
        QVERIFY2(!error->message().contains(QLatin1Char('\n')), qPrintable(error->message()));
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
        QVERIFY(!backend->isOpen());
    }

    // Each value would connect if it were spliced into a connection string or read as an option.
    void takesEachFieldAsData_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("echoed");  // the server's message quotes the value whole
        QTest::newRow("PostgreSQL database as a connection string") << "PG" << "Database" << "dbname=quillon" << true;
        QTest::newRow("PostgreSQL database as a URI")
            << "PG" << "Database" << "postgresql://quillon:quillon_pw@127.0.0.1:55432/quillon" << false;
        QTest::newRow("PostgreSQL user closing a quote") << "PG" << "User_Name" << "nobody' user='quillon" << true;
        QTest::newRow("PostgreSQL user with a space and an option") << "PG" << "User_Name" << "nobody user=quillon"
                                                                     << true;
        QTest::newRow("PostgreSQL server with a port option") << "PG" << "Server" << "127.0.0.1 port=55432" << true;
        QTest::newRow("PostgreSQL password overriding itself")
            << "PG" << "Password" << "x' password='quillon_pw" << false;
        QTest::newRow("MariaDB database with a second statement")
            << "MySQL" << "Database" << "quillon; DROP DATABASE quillon" << true;
        QTest::newRow("MariaDB user with quotes and a host") << "MySQL" << "User_Name" << "nobody'@'%" << true;
        QTest::newRow("MariaDB server with a port") << "MySQL" << "Server" << "127.0.0.1:53306" << true;
        QTest::newRow("MariaDB password with an equals sign") << "MySQL" << "Password" << "quillon_pw;x=y" << false;
    }
    void takesEachFieldAsData()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, echoed);
        Server s = server(kind);
        s.params.setValue(field, value);
        if (field == QLatin1String("Server"))
            s.params.remove(QStringLiteral("Port"));
        auto backend = dal::createBackend(kind);
        std::optional<DbError> error;
        try {
            backend->open(settingsFor(s));
        } catch (const DbError &e) {
            error = e;
        }
        QVERIFY2(error, "the field was read as something more than its own value");
        QVERIFY(!error->message().isEmpty());
        QVERIFY2(!error->message().contains(QStringLiteral("quillon_pw")), qPrintable(error->message()));
        if (echoed)
            QVERIFY2(error->message().contains(value), qPrintable(error->message()));
        // The database a value tried to drop is still there.
        OPEN_OR_FAIL(check, server(kind));
        QCOMPARE(scalar(*check, QStringLiteral("SELECT 7")), QStringLiteral("7"));
    }

    void reportsKindsSizesAndExactText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<FieldKind>("fieldKind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");  // a null QString: NULL
        struct Case
        {
            const char *name;
            const char *pgType;
            const char *pgLiteral;
            const char *myType;
            const char *myLiteral;
            FieldKind kind;
            int size;
            QString text;
        };
        const QString nonAscii = QStringLiteral("Grüße 日本語 😀");
        const QList<Case> cases{
            {"integer", "integer", "42", "int", "42", FieldKind::Integer, 0, "42"},
            {"bigint", "bigint", "-9223372036854775808", "bigint", "-9223372036854775808", FieldKind::Integer, 0,
             "-9223372036854775808"},
            {"decimal(30,10) keeps every digit", "numeric(30,10)", "12345678901234567890.1234567890", "decimal(30,10)",
             "12345678901234567890.1234567890", FieldKind::Float, 0, "12345678901234567890.1234567890"},
            {"double", "double precision", "0.1", "double", "0.1", FieldKind::Float, 0, "0.1"},
            {"trailing spaces trimmed", "varchar(20)", "'ab   '", "varchar(20)", "'ab   '", FieldKind::Text, 20, "ab"},
            {"leading spaces kept", "varchar(20)", "'  ab'", "varchar(20)", "'  ab'", FieldKind::Text, 20, "  ab"},
            {"empty string stays empty", "varchar(20)", "''", "varchar(20)", "''", FieldKind::Text, 20, ""},
            {"NULL", "varchar(20)", "NULL", "varchar(20)", "NULL", FieldKind::Text, 20, QString()},
            {"char padding trimmed", "char(5)", "'ab'", "char(5)", "'ab'", FieldKind::Text, 5, "ab"},
            {"size in characters, not bytes", "varchar(20)", "'Grüße 日本語 😀'", "varchar(20)", "'Grüße 日本語 😀'",
             FieldKind::Text, 20, nonAscii},
            {"single-byte character set", "varchar(20)", "'é'", "varchar(20) CHARACTER SET latin1", "'é'",
             FieldKind::Text, 20, "é"},
            {"declared at the limit is text", "varchar(8192)", "'y  '", "varchar(8192)", "'y  '", FieldKind::Text, 8192,
             "y"},
            {"declared over the limit is long text", "varchar(9000)", "'x  '", "varchar(9000)", "'x  '",
             FieldKind::LongText, 9000, "x  "},
            {"text type is long text", "text", "'a\tb  '", "text", "'a\tb  '", FieldKind::LongText, 0, "a\tb  "},
            {"binary as hex", "bytea", "'\\x00ff10'", "varbinary(4)", "X'00ff10'", FieldKind::Binary, 0, "00ff10"},
            {"date", "date", "'2024-02-29'", "date", "'2024-02-29'", FieldKind::Date, 0, "2024-02-29"},
            {"time", "time(3)", "'13:45:56.789'", "time(3)", "'13:45:56.789'", FieldKind::Time, 0, "13:45:56.789"},
            {"date and time", "timestamp(3)", "'2024-02-29 13:45:56.789'", "datetime(3)", "'2024-02-29 13:45:56.789'",
             FieldKind::DateTime, 0, "2024-02-29 13:45:56.789"},
        };
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(QStringLiteral("PostgreSQL ") + QLatin1String(c.name)))
                << "PG" << c.pgType << QString::fromUtf8(c.pgLiteral) << c.kind << c.size << c.text;
            QTest::newRow(qPrintable(QStringLiteral("MariaDB ") + QLatin1String(c.name)))
                << "MySQL" << c.myType << QString::fromUtf8(c.myLiteral) << c.kind << c.size << c.text;
        }
        QTest::newRow("PostgreSQL boolean true") << "PG" << "boolean" << "true" << FieldKind::Boolean << 0 << "true";
        QTest::newRow("PostgreSQL boolean false") << "PG" << "boolean" << "false" << FieldKind::Boolean << 0 << "false";
        QTest::newRow("PostgreSQL unconstrained numeric keeps its digits")
            << "PG" << "numeric" << "1e-30" << FieldKind::Float << 0 << "0.000000000000000000000000000001";
        QTest::newRow("MariaDB tinyint(1) is a number") << "MySQL" << "tinyint(1)" << "true" << FieldKind::Integer << 0
                                                         << "1";
        QTest::newRow("MariaDB bit as its number") << "MySQL" << "bit(3)" << "b'101'" << FieldKind::Integer << 0 << "5";
        QTest::newRow("MariaDB blob as hex") << "MySQL" << "blob" << "X'0d0a'" << FieldKind::Binary << 0 << "0d0a";
        QTest::newRow("MariaDB enum") << "MySQL" << "enum('a','bc')" << "'bc'" << FieldKind::Text << 2 << "bc";
    }
    void reportsKindsSizesAndExactText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(QString, literal);
        QFETCH(FieldKind, fieldKind);
        QFETCH(int, size);
        QFETCH(QString, text);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_types"));
        run(*backend, QStringLiteral("CREATE TABLE tsb_types (c %1)").arg(type));
        run(*backend, QStringLiteral("INSERT INTO tsb_types VALUES (%1)").arg(literal));
        auto cursor = backend->execute(QStringLiteral("SELECT c FROM tsb_types"));
        const dal::FieldList fields = cursor->fields();
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.at(0).name, QStringLiteral("c"));
        QCOMPARE(fields.at(0).kind, fieldKind);
        QCOMPARE(fields.at(0).size, size);
        RowStore store;
        store.reset(fields, dal::FormatOptions{});
        QCOMPARE(cursor->fetch(store, 10), 1);
        QCOMPARE(store.isNull(0, 0), text.isNull());
        QCOMPARE(store.text(0, 0), text);
        cursor.reset();
        run(*backend, QStringLiteral("DROP TABLE tsb_types"));
    }

    // A server configured for other output forms still gives the layer ISO dates and hex bytes.
    void readsPostgresOutputFormatsWhateverTheServerSays()
    {
        const Server s = server(QStringLiteral("PG"));
        qputenv("PGOPTIONS", "-c DateStyle=German -c bytea_output=escape");
        std::unique_ptr<Backend> backend;
        std::optional<DbError> error;
        try {
            backend = openBackend(s);
        } catch (const DbError &e) {
            error = e;
        }
        qunsetenv("PGOPTIONS");
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        QCOMPARE(scalar(*backend, QStringLiteral("SHOW bytea_output")), QStringLiteral("escape"));
        const QList<QStringList> rows = rowsOf(
            *backend, QStringLiteral("SELECT date '2024-02-29', timestamp '2024-02-29 13:45:56.5', '\\x00ff5c41'::bytea"));
        QCOMPARE(rows.value(0), (QStringList{"2024-02-29", "2024-02-29 13:45:56.5", "00ff5c41"}));
    }

    void sendsStatementTextUnchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        const QString markers =
            QStringLiteral("SELECT ':x' AS a, '&x' AS b, '!x' AS c, '?' AS d, ':=' AS e -- a ? :y &z !w\n/* :p ? &q */");
        const QStringList values{":x", "&x", "!x", "?", ":="};
        QTest::newRow("PostgreSQL markers in literals and comments") << "PG" << markers << values;
        QTest::newRow("MariaDB markers in literals and comments") << "MySQL" << markers << values;
        QTest::newRow("PostgreSQL dollar and colon casts") << "PG" << QStringLiteral("SELECT '$1' AS a, 5::text AS b")
                                                           << QStringList{"$1", "5"};
        QTest::newRow("MariaDB user variable") << "MySQL" << QStringLiteral("SELECT @v := '?' AS a, @v AS b")
                                               << QStringList{"?", "?"};
    }
    void sendsStatementTextUnchanged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        OPEN_OR_FAIL(backend, server(kind));
        const QList<QStringList> rows = rowsOf(*backend, sql);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), values);
    }

    // The first packet of a million rows arrives at once, and the process holds one packet at a
    // time: nothing below keeps the whole result.
    void streamsRowsInsteadOfHoldingTheResult_data() { addKinds(); }
    void streamsRowsInsteadOfHoldingTheResult()
    {
        QFETCH(QString, kind);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        const qint64 before = residentKiB();
        QElapsedTimer clock;
        clock.start();
        auto cursor = backend->execute(s.millionRows);
        RowStore store;
        store.reset(cursor->fields());
        QCOMPARE(cursor->fetch(store, 500), 500);
        const qint64 firstPacket = clock.elapsed();
        QCOMPARE(store.text(0, 0), QStringLiteral("1"));
        QCOMPARE(store.text(0, 1).size(), 32);
        QThread::msleep(300);  // the server keeps sending meanwhile; the client must not be storing it
        const qint64 waiting = residentKiB() - before;

        qint64 total = 500;
        qint64 peak = waiting;
        QString last;
        for (;;) {
            store.reset(cursor->fields());
            const int got = cursor->fetch(store, 500);
            total += got;
            if (got > 0)
                last = store.text(got - 1, 0);
            if (total % 50000 == 0)
                peak = std::max(peak, residentKiB() - before);
            if (got < 500)
                break;
        }
        const qint64 all = clock.elapsed();
        qInfo("%s: first packet %lld ms, all %lld rows %lld ms, growth while waiting %lld KiB, peak growth %lld KiB",
              qPrintable(kind), firstPacket, total, all, waiting, peak);
        QCOMPARE(total, 1000000);
        QCOMPARE(last, QStringLiteral("1000000"));
        QVERIFY2(firstPacket < 1000, qPrintable(QString::number(firstPacket)));
        QVERIFY2(waiting < 40 * 1024, qPrintable(QString::number(waiting)));
        QVERIFY2(peak < 40 * 1024, qPrintable(QString::number(peak)));
    }

    void cancelsARunningStatement_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whileFetching");
        QTest::newRow("PostgreSQL sleeping") << "PG" << false;
        QTest::newRow("PostgreSQL sending rows") << "PG" << true;
        QTest::newRow("MariaDB sleeping") << "MySQL" << false;
        QTest::newRow("MariaDB sending rows") << "MySQL" << true;
    }
    void cancelsARunningStatement()
    {
        QFETCH(QString, kind);
        QFETCH(bool, whileFetching);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        using Clock = std::chrono::steady_clock;
        Clock::time_point cancelledAt;
        const Clock::time_point started = Clock::now();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            cancelledAt = Clock::now();
            backend->cancel();
        });
        std::optional<DbError> error;
        qint64 rows = 0;
        try {
            auto cursor = backend->execute(whileFetching ? s.slowRows : s.sleepTenSeconds);
            RowStore store;
            store.reset(cursor->fields());
            int got = 0;
            while ((got = cursor->fetch(store, 100)) == 100)
                rows += got;
            rows += got;
        } catch (const DbError &e) {
            error = e;
        }
        const Clock::time_point returned = Clock::now();
        canceller.join();
        const auto sinceCancel = std::chrono::duration_cast<std::chrono::milliseconds>(returned - cancelledAt).count();
        const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(returned - started).count();
        qInfo("%s: returned %lld ms after the cancel, after %lld rows; error: %s", qPrintable(kind),
              qint64(sinceCancel), rows, error ? qPrintable(error->message()) : "none");
        QVERIFY2(sinceStart >= 700, "the statement ended before it was cancelled");
        QVERIFY2(sinceCancel < 1000, qPrintable(QString::number(sinceCancel)));
        if (whileFetching)
            QVERIFY(rows < 100000);
        // MariaDB's SLEEP() may answer a KILL QUERY by returning early with no error; the core records
        // the cancel request for such engines. An error, when there is one, says it was cancelled.
        if (error) {
            QCOMPARE(error->kind(), DbError::Kind::Cancelled);
            QCOMPARE(error->message(), dal::operationAbortedText());
        } else {
            QVERIFY2(kind == QLatin1String("MySQL") && !whileFetching, "PostgreSQL reported no cancel");
        }
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT 1")), QStringLiteral("1"));
    }

    void noticesALostConnection_data() { addKinds(); }
    void noticesALostConnection()
    {
        QFETCH(QString, kind);
        const Server s = server(kind);
        OPEN_OR_FAIL(victim, s);
        OPEN_OR_FAIL(killer, s);
        const QString id = scalar(*victim, s.sessionId);
        QVERIFY(victim->isAlive());
        run(*killer, s.killSession.arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(!victim->isAlive(), 3000);
        try {
            victim->execute(QStringLiteral("SELECT 1"));
            QFAIL("a statement ran on a killed connection");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
        }
        victim->close();
        victim->open(settingsFor(s));
        QVERIFY(victim->isAlive());
        QVERIFY(scalar(*victim, s.sessionId) != id);
    }

    void listsOrdinaryTablesOnly_data() { addKinds(); }
    void listsOrdinaryTablesOnly()
    {
        QFETCH(QString, kind);
        const bool pg = kind == QLatin1String("PG");
        OPEN_OR_FAIL(backend, server(kind));
        const QString schema = pg ? QStringLiteral("public") : QStringLiteral("quillon");
        run(*backend, QStringLiteral("DROP VIEW IF EXISTS tsb_view"));
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_listed"));
        run(*backend, QStringLiteral("CREATE TABLE tsb_listed (id int)"));
        run(*backend, QStringLiteral("CREATE VIEW tsb_view AS SELECT id FROM tsb_listed"));
        run(*backend, QStringLiteral("CREATE TEMPORARY TABLE tsb_temporary (id int)"));
        std::set<std::pair<QString, QString>> expected{{schema, QStringLiteral("tsb_listed")}};
        if (pg) {
            run(*backend, QStringLiteral("DROP SCHEMA IF EXISTS tsb_second CASCADE"));
            run(*backend, QStringLiteral("CREATE SCHEMA tsb_second"));
            run(*backend, QStringLiteral("CREATE TABLE tsb_second.tsb_other (id int)"));
            run(*backend, QStringLiteral("CREATE TABLE tsb_second.tsb_parted (id int) PARTITION BY RANGE (id)"));
            expected.insert({QStringLiteral("tsb_second"), QStringLiteral("tsb_other")});
            expected.insert({QStringLiteral("tsb_second"), QStringLiteral("tsb_parted")});
        }

        auto cursor = backend->tables();
        QStringList names;
        for (const dal::FieldInfo &field : cursor->fields())
            names << field.name;
        QCOMPARE(names, (QStringList{"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "TABLE_TYPE", "TABLE_SCOPE"}));
        RowStore store;
        store.reset(cursor->fields());
        while (cursor->fetch(store, 500) == 500) {
        }
        std::set<std::pair<QString, QString>> listed;
        for (qsizetype r = 0; r < store.rowCount(); ++r) {
            QCOMPARE(store.text(r, 0), QString::number(r + 1));
            QCOMPARE(store.text(r, 4), QStringLiteral("TABLE"));
            listed.insert({store.text(r, 2), store.text(r, 3)});
        }
        // Other tests may be creating tables of their own at this moment: check inclusion both ways
        // rather than one snapshot against another.
        for (const auto &table : expected)
            QVERIFY2(listed.count(table), qPrintable(table.first + QLatin1Char('.') + table.second));
        std::set<std::pair<QString, QString>> baseTables;
        const QString catalogue =
            pg ? QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables"
                                " WHERE table_type = 'BASE TABLE'"
                                " AND table_schema NOT IN ('pg_catalog', 'information_schema')")
               : QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables"
                                " WHERE table_type = 'BASE TABLE' AND table_schema = DATABASE()");
        for (const QStringList &row : rowsOf(*backend, catalogue))
            baseTables.insert({row.at(0), row.at(1)});
        for (const auto &table : listed) {
            QVERIFY2(baseTables.count(table), qPrintable(QStringLiteral("not an ordinary table: ") + table.first
                                                         + QLatin1Char('.') + table.second));
        }
        for (const auto &table : listed) {
            QVERIFY(table.second != QLatin1String("tsb_view"));
            QVERIFY(table.second != QLatin1String("tsb_temporary"));
        }
        run(*backend, QStringLiteral("DROP VIEW tsb_view"));
        run(*backend, QStringLiteral("DROP TABLE tsb_listed"));
        if (pg)
            run(*backend, QStringLiteral("DROP SCHEMA tsb_second CASCADE"));
    }

    void quotesAndFindsAwkwardNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("PostgreSQL double quote") << "PG" << "tsb a\"b" << "\"tsb a\"\"b\"";
        QTest::newRow("PostgreSQL backtick") << "PG" << "tsb a`b" << "\"tsb a`b\"";
        QTest::newRow("PostgreSQL keyword") << "PG" << "select" << "\"select\"";
        QTest::newRow("PostgreSQL mixed case") << "PG" << "TsbMixed" << "\"TsbMixed\"";
        QTest::newRow("PostgreSQL non-ASCII") << "PG" << "tsb Grüße ü" << "\"tsb Grüße ü\"";
        QTest::newRow("MariaDB backtick") << "MySQL" << "tsb a`b" << "`tsb a``b`";
        QTest::newRow("MariaDB double quote") << "MySQL" << "tsb a\"b" << "`tsb a\"b`";
        QTest::newRow("MariaDB keyword") << "MySQL" << "select" << "`select`";
        QTest::newRow("MariaDB non-ASCII") << "MySQL" << "tsb Grüße ü" << "`tsb Grüße ü`";
    }
    void quotesAndFindsAwkwardNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        OPEN_OR_FAIL(backend, server(kind));
        QCOMPARE(backend->quoteIdentifier(name), quoted);
        const QString idColumn = backend->quoteIdentifier(QStringLiteral("id col"));
        const QString valueColumn = backend->quoteIdentifier(QStringLiteral("välue\"`"));
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted));
        run(*backend, QStringLiteral("CREATE TABLE %1 (%2 int PRIMARY KEY, %3 varchar(10))").arg(quoted, idColumn, valueColumn));
        run(*backend, QStringLiteral("INSERT INTO %1 VALUES (1, 'a'), (2, 'b')").arg(quoted));
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT COUNT(*) FROM ") + quoted), QStringLiteral("2"));

        auto tables = backend->tables();
        RowStore list;
        list.reset(tables->fields());
        while (tables->fetch(list, 500) == 500) {
        }
        bool listed = false;
        for (qsizetype r = 0; r < list.rowCount(); ++r)
            listed = listed || list.text(r, 3) == name;
        QVERIFY2(listed, "the table list does not hold the name as created");

        const QString schema = kind == QLatin1String("PG") ? QStringLiteral("public") : QStringLiteral("quillon");
        // As the name may stand in the editor: bare, quoted, or quoted behind its schema.
        for (const QString &typed : {name, quoted, schema + QLatin1Char('.') + quoted}) {
            auto cursor = backend->fields(typed);
            RowStore store;
            store.reset(cursor->fields());
            cursor->fetch(store, 100);
            const int column = columnOf(cursor->fields(), QStringLiteral("COLUMN_NAME"));
            const int table = columnOf(cursor->fields(), QStringLiteral("TABLE_NAME"));
            QCOMPARE(store.rowCount(), 2);
            QCOMPARE(store.text(0, table), name);
            QCOMPARE(store.text(0, column), QStringLiteral("id col"));
            QCOMPARE(store.text(1, column), QStringLiteral("välue\"`"));
        }
        run(*backend, QStringLiteral("DROP TABLE %1").arg(quoted));
    }

    void describesTheFieldsOfATable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ddl");
        QTest::addColumn<QStringList>("expected");  // per column: name|position|kind|type|attributes|precision|scale|length
        QTest::newRow("PostgreSQL")
            << "PG"
            << "CREATE TABLE tsb_fields (id serial PRIMARY KEY, amount numeric(10,2) NOT NULL DEFAULT 0,"
               " name varchar(30), note text, wide varchar(9000), flag boolean)"
            << QStringList{"id|1|Integer|integer|NotNull,PrimaryKey,AutoIncrement,Default|10|0|",
                           "amount|2|Float|numeric(10,2)|NotNull,Default|10|2|",
                           "name|3|Text|character varying(30)|Nullable|||30",
                           "note|4|LongText|text|Nullable|||",
                           "wide|5|LongText|character varying(9000)|Nullable|||9000",
                           "flag|6|Boolean|boolean|Nullable|||"};
        QTest::newRow("MariaDB")
            << "MySQL"
            << "CREATE TABLE tsb_fields (id int AUTO_INCREMENT PRIMARY KEY, amount decimal(10,2) NOT NULL DEFAULT 0,"
               " name varchar(30), note text, wide varchar(9000), flag tinyint(1))"
            << QStringList{"id|1|Integer|int(11)|NotNull,PrimaryKey,AutoIncrement|10|0|",
                           "amount|2|Float|decimal(10,2)|NotNull,Default|10|2|",
                           "name|3|Text|varchar(30)|Nullable|||30",
                           "note|4|LongText|text|Nullable|||65535",
                           "wide|5|LongText|varchar(9000)|Nullable|||9000",
                           "flag|6|Integer|tinyint(1)|Nullable|3|0|"};
    }
    void describesTheFieldsOfATable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ddl);
        QFETCH(QStringList, expected);
        OPEN_OR_FAIL(backend, server(kind));
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_fields"));
        run(*backend, ddl);
        auto cursor = backend->fields(QStringLiteral("tsb_fields"));
        const dal::FieldList fields = cursor->fields();
        QCOMPARE(fields.size(), dal::fieldListFields().size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            QCOMPARE(fields.at(i).name, dal::fieldListFields().at(i).name);
        RowStore store;
        store.reset(fields);
        cursor->fetch(store, 100);
        QStringList actual;
        const QStringList shown{"COLUMN_NAME",       "COLUMN_POSITION",  "COLUMN_DATATYPE", "COLUMN_TYPENAME",
                                "COLUMN_ATTRIBUTES", "COLUMN_PRECISION", "COLUMN_SCALE",    "COLUMN_LENGTH"};
        for (qsizetype r = 0; r < store.rowCount(); ++r) {
            QStringList parts;
            for (const QString &column : shown)
                parts << store.text(r, columnOf(fields, column));
            actual << parts.join(QLatin1Char('|'));
        }
        QCOMPARE(actual, expected);

        auto missing = backend->fields(QStringLiteral("tsb_no_such_table"));
        RowStore none;
        none.reset(missing->fields());
        QCOMPARE(missing->fetch(none, 100), 0);
        run(*backend, QStringLiteral("DROP TABLE tsb_fields"));
    }

    void readOnlyTransactionRefusesWrites_data() { addKinds(); }
    void readOnlyTransactionRefusesWrites()
    {
        QFETCH(QString, kind);
        OPEN_OR_FAIL(backend, server(kind));
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_readonly"));
        run(*backend, QStringLiteral("CREATE TABLE tsb_readonly (n int)"));
        backend->beginTransaction(true);
        try {
            backend->execute(QStringLiteral("INSERT INTO tsb_readonly VALUES (1)"));
            QFAIL("a read-only transaction accepted an INSERT");
        } catch (const DbError &e) {
            // The engine's refusal, in its own words; Kind::ReadOnly is kept for the layer's own.
            QCOMPARE(e.kind(), DbError::Kind::Statement);
            QCOMPARE(e.nativeCode(), kind == QLatin1String("PG") ? QStringLiteral("25006") : QStringLiteral("1792"));
        }
        backend->rollback();
        backend->beginTransaction(false);
        QCOMPARE(backend->executeBound(QStringLiteral("INSERT INTO tsb_readonly VALUES (?)"), {QVariant(2)}), 1);
        backend->commit();
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT COUNT(*) FROM tsb_readonly")), QStringLiteral("1"));
        run(*backend, QStringLiteral("DROP TABLE tsb_readonly"));
    }

    // Commands before the first result set are counted; later result sets follow with nextResult; a
    // later statement's error reaches the caller after the rows before it.
    void runsSeveralStatementsInOneText_data() { addKinds(); }
    void runsSeveralStatementsInOneText()
    {
        QFETCH(QString, kind);
        OPEN_OR_FAIL(backend, server(kind));
        auto cursor = backend->execute(
            QStringLiteral("CREATE TEMPORARY TABLE tsb_multi (n int); INSERT INTO tsb_multi VALUES (1), (2);"
                           " SELECT n FROM tsb_multi ORDER BY n; SELECT 'second' AS s"));
        QCOMPARE(cursor->rowsAffected(), 2);
        QCOMPARE(cursor->fields().size(), 1);
        QCOMPARE(cursor->fields().at(0).name, QStringLiteral("n"));
        RowStore store;
        store.reset(cursor->fields());
        QCOMPARE(cursor->fetch(store, 10), 2);
        QCOMPARE(store.text(1, 0), QStringLiteral("2"));
        QVERIFY(cursor->nextResult());
        QCOMPARE(cursor->fields().at(0).name, QStringLiteral("s"));
        store.reset(cursor->fields());
        QCOMPARE(cursor->fetch(store, 10), 1);
        QCOMPARE(store.text(0, 0), QStringLiteral("second"));
        QVERIFY(!cursor->nextResult());
        QVERIFY(!cursor->hasResultSet());

        auto failing = backend->execute(QStringLiteral("SELECT 1 AS a; SELECT * FROM tsb_no_such_table"));
        store.reset(failing->fields());
        QVERIFY_THROWS_EXCEPTION(DbError, failing->fetch(store, 10));
        QCOMPARE(store.rowCount(), 1);
        failing.reset();
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT 3")), QStringLiteral("3"));
    }

    // A cursor left half-read must not block the connection: another statement may run meanwhile,
    // and the cursor keeps its remaining rows.
    void keepsAHalfReadCursorWhenAnotherStatementRuns_data() { addKinds(); }
    void keepsAHalfReadCursorWhenAnotherStatementRuns()
    {
        QFETCH(QString, kind);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        auto first = backend->execute(s.rows.arg(10000));
        RowStore store;
        store.reset(first->fields());
        QCOMPARE(first->fetch(store, 100), 100);
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT 42")), QStringLiteral("42"));
        QVERIFY(backend->isAlive());
        QCOMPARE(first->fetch(store, 20000), 9900);
        QCOMPARE(store.text(9999, 0), QStringLiteral("10000"));
    }

    // Dropping a half-read cursor of a million rows: a lone statement outside a transaction is
    // stopped on the server (quick); otherwise the rest is read and discarded, so that the
    // statements after it still run and an open transaction is not spoilt.
    void dropsAHalfReadCursorWithoutLosingWork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("situation");
        for (const QString &kind : {QStringLiteral("PG"), QStringLiteral("MySQL")}) {
            const QString label = kind == QLatin1String("PG") ? QStringLiteral("PostgreSQL ") : QStringLiteral("MariaDB ");
            QTest::newRow(qPrintable(label + "lone statement")) << kind << "lone";
            QTest::newRow(qPrintable(label + "statement followed by an insert")) << kind << "followed";
            QTest::newRow(qPrintable(label + "inside a transaction")) << kind << "transaction";
        }
    }
    void dropsAHalfReadCursorWithoutLosingWork()
    {
        QFETCH(QString, kind);
        QFETCH(QString, situation);
        const Server s = server(kind);
        OPEN_OR_FAIL(backend, s);
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_after"));
        run(*backend, QStringLiteral("CREATE TABLE tsb_after (n int)"));
        QString sql = s.millionRows;
        if (situation == QLatin1String("followed"))
            sql += QStringLiteral("; INSERT INTO tsb_after VALUES (1)");
        if (situation == QLatin1String("transaction")) {
            backend->beginTransaction(false);
            run(*backend, QStringLiteral("INSERT INTO tsb_after VALUES (1)"));
        }
        QElapsedTimer clock;
        clock.start();
        auto cursor = backend->execute(sql);
        RowStore store;
        store.reset(cursor->fields());
        QCOMPARE(cursor->fetch(store, 10), 10);
        cursor.reset();
        const qint64 dropped = clock.elapsed();
        qInfo("%s, %s: executed, read 10 rows and dropped in %lld ms", qPrintable(kind), qPrintable(situation), dropped);
        if (situation == QLatin1String("lone"))
            QVERIFY2(dropped < 1500, qPrintable(QString::number(dropped)));
        if (situation == QLatin1String("transaction"))
            backend->commit();  // throws if the transaction was spoilt
        QCOMPARE(scalar(*backend, QStringLiteral("SELECT COUNT(*) FROM tsb_after")),
                 situation == QLatin1String("lone") ? QStringLiteral("0") : QStringLiteral("1"));
        run(*backend, QStringLiteral("DROP TABLE tsb_after"));
    }

    void bindsValuesApartFromTheText_data() { addKinds(); }
    void bindsValuesApartFromTheText()
    {
        QFETCH(QString, kind);
        const bool pg = kind == QLatin1String("PG");
        OPEN_OR_FAIL(backend, server(kind));
        run(*backend, QStringLiteral("DROP TABLE IF EXISTS tsb_bound"));
        run(*backend, QStringLiteral("CREATE TABLE tsb_bound (id int, t varchar(50), b %1, d date, x numeric(12,3))")
                          .arg(pg ? QStringLiteral("bytea") : QStringLiteral("varbinary(10)")));
        const QString tricky = QStringLiteral("it's ? :x $1 `b` \"q\" -- no /*");
        const QString insert = QStringLiteral("INSERT INTO tsb_bound VALUES (?, ?, ?, ?, ?)");
        QCOMPARE(backend->executeBound(insert, {1, tricky, QByteArray("\x00\xff\x0d", 3), QDate(2024, 2, 29),
                                                QStringLiteral("123456789.125")}),
                 1);
        QCOMPARE(backend->executeBound(insert, {2, QVariant(), QVariant(), QVariant(), QVariant()}), 1);
        const QList<QStringList> rows = rowsOf(*backend, QStringLiteral("SELECT id, t, b, d, x FROM tsb_bound ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), (QStringList{"1", tricky, "00ff0d", "2024-02-29", "123456789.125"}));
        QCOMPARE(rows.at(1), (QStringList{"2", QString(), QString(), QString(), QString()}));
        QVERIFY(rows.at(1).at(1).isNull());
        // An update that changes nothing still reports the rows it matched.
        QCOMPARE(backend->executeBound(QStringLiteral("UPDATE tsb_bound SET t = t WHERE id > ?"), {0}), 2);
        auto update = backend->execute(QStringLiteral("UPDATE tsb_bound SET id = id"));
        QCOMPARE(update->rowsAffected(), 2);
        QVERIFY(!update->hasResultSet());
        QVERIFY_THROWS_EXCEPTION(DbError, backend->executeBound(insert, {1}));
        run(*backend, QStringLiteral("DROP TABLE tsb_bound"));
    }
};

QTEST_GUILESS_MAIN(TestServerBackends)
#include "tst_serverbackends.moc"
