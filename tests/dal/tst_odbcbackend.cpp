/*
 * Exercises the ODBC backend end to end with Qt Test: pure string checks on connection strings and
 * password scrubbing, then live sessions against PostgreSQL, MariaDB and SQLite data sources, a
 * copied Access file and SQL Server logins that must fail. A live test usually opens a backend
 * through the free helpers, executes SQL into a cursor, drains it into a RowStore and compares the
 * cells as text. Failures arrive as DbError exceptions, which the helpers turn either into a test
 * failure or into a value whose kind and message can be checked. Tests that create tables drop
 * leftovers first, because a failed check returns before the final cleanup.
 */
#include "dal/backends/odbc/odbcbackend.h"
#include "dal/backends/odbc/odbcconnectionstring.h"
#include "dal/backends/odbc/odbctypes.h"
#include "tests/testlib/testservers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using dal::Backend;
using dal::DbError;
using dal::FieldKind;
using dal::OdbcFlavor;
using dal::ParamList;
using dal::RowStore;

namespace {

// Turns a DbError into a test failure that shows the statement's own text and the driver's
// message. QFAIL returns from the enclosing function, so the macro fits only functions returning
// void. The statement runs in an inner scope, so a variable it assigns must be declared
// beforehand. The do-while form keeps it one statement, usable as the body of a loop without
// braces.
#define VERIFY_DB(statement)                                                                                  \
    do {                                                                                                      \
        try {                                                                                                 \
            statement;                                                                                        \
        } catch (const DbError &error_) {                                                                     \
            QFAIL(qPrintable(QStringLiteral("%1 failed: %2").arg(QLatin1String(#statement), error_.message()))); \
        }                                                                                                     \
    } while (false)

// Maps a flavor to the driver id that createBackend() takes. DataSource leaves the switch by break
// and gets the generic id after it; without a default label the compiler can still warn about an
// enumerator that has no case.
QString flavorId(OdbcFlavor flavor)
{
    switch (flavor) {
    case OdbcFlavor::SqlServer: return QStringLiteral("MSSQL");
    case OdbcFlavor::Access: return QStringLiteral("MSAcc");
    case OdbcFlavor::DataSource: break;
    }
    return QStringLiteral("ODBC");
}

// Creates and opens a backend in one step. If open() throws, the exception passes to the caller
// and the unique_ptr destroys the half-made backend on the way. The login timeout is in seconds.
std::unique_ptr<Backend> openBackend(OdbcFlavor flavor, const ParamList &params, int loginTimeout = 10)
{
    dal::ConnectionSettings settings;
    settings.driverId = flavorId(flavor);
    settings.params = params;
    settings.loginTimeoutSeconds = loginTimeout;
    auto backend = dal::createBackend(settings.driverId);
    backend->open(settings);
    return backend;
}

// Parameters for opening a configured data source. The default account is the one the successful
// logins use; tests of refused logins pass another user or password.
ParamList dsnParams(const QString &dsn, const QString &user = QStringLiteral("quillon"),
                    const QString &password = QStringLiteral("quillon_pw"))
{
    ParamList params;
    params.add(QStringLiteral("DataSource"), dsn);
    params.add(QStringLiteral("User_Name"), user);
    params.add(QStringLiteral("Password"), password);
    return params;
}

// Reads every remaining row of the current result, one packet at a time. A packet that comes back
// short marks the end: 1200 rows arrive as 500, 500 and 200, while exactly 500 rows need a second
// fetch that returns 0.
RowStore fetchAll(dal::Cursor &cursor, int packet = 500)
{
    RowStore store;
    store.reset(cursor.fields());
    RowStore part;
    for (;;) {
        // The previous pass moved part away, so it needs its columns set up again before it can be
        // filled.
        part.reset(cursor.fields());
        const int n = cursor.fetch(part, packet);
        store.append(std::move(part));
        if (n < packet)
            return store;
    }
}

// Executes a statement and drops its rows. Draining the result matters: an error or a cancel that
// shows up only while rows are being fetched is thrown from here as well.
void run(Backend &backend, const QString &sql)
{
    auto cursor = backend.execute(sql);
    if (cursor->hasResultSet())
        fetchAll(*cursor);
}

// Returns the first cell of the first row, after fetching the whole result. The marker text keeps
// a result without rows apart from one whose first value is an empty string.
QString firstValue(Backend &backend, const QString &sql)
{
    auto cursor = backend.execute(sql);
    RowStore rows = fetchAll(*cursor);
    return rows.rowCount() > 0 ? rows.text(0, 0) : QStringLiteral("<no row>");
}

// Returns the error that an attempt to open throws. A login that unexpectedly succeeds comes back
// as a Usage error with the text <opened>, so a caller that expects the Connection kind fails
// instead of passing unnoticed.
DbError openError(OdbcFlavor flavor, const ParamList &params, int loginTimeout = 10)
{
    try {
        openBackend(flavor, params, loginTimeout);
    } catch (const DbError &error) {
        return error;
    }
    return DbError(DbError::Kind::Usage, QStringLiteral("<opened>"));
}

// Looks a cell up by column name, ignoring case, so the catalog tests need not know the column
// order. A null and an absent column each give their own marker text, which makes a failed
// comparison say which of the two happened.
QString column(const RowStore &rows, const dal::FieldList &fields, qsizetype row, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return rows.isNull(row, int(i)) ? QStringLiteral("<null>") : rows.text(row, int(i));
    }
    return QStringLiteral("<no column %1>").arg(name);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// slot once per row of that table. Helpers therefore belong in the plain private section at the
// end, where they are not taken for tests.
class TestOdbcBackend : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests; a failure here stops them from running, so a machine
    // without the services gives one clear message. ODBCINI is read only after the client
    // environment has been exported, and an unset variable fails like a missing file, since an
    // empty path does not exist.
    void initTestCase()
    {
        testservers::exportClientEnvironment();
        const QString userIni = qEnvironmentVariable("ODBCINI");
        if (!QFileInfo::exists(userIni))
            QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/services.sh start").arg(userIni)));
    }

    // Each row pairs the settings lines a user would enter with the complete connection string
    // they must produce. For SQL Server a value is wrapped in braces and each closing brace inside
    // it is doubled, so no value can start a new attribute.
    void buildsConnectionStrings_data()
    {
        QTest::addColumn<int>("flavor");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        // The flavor travels through the test table as an int and is cast back to the enum in the
        // test.
        const int mssql = int(OdbcFlavor::SqlServer), access = int(OdbcFlavor::Access);
        // Traced through the rule, d}b becomes {d}}b}. In the password }};PWD={x the two closing
        // braces become four, the opening brace stays single, and the wrapped result is
        // {}}}};PWD={x}.
        QTest::newRow("separators and braces stay inside one value")
            << mssql << QStringList{"Server=h;DRIVER=x", "Database=d}b", "User_Name=x;DATABASE=other", "Password=}};PWD={x"}
            << "DRIVER={FreeTDS};SERVER={h;DRIVER=x};DATABASE={d}}b};UID={x;DATABASE=other};PWD={}}}};PWD={x};TDS_Version=7.4";
        // The text after the comma moves into a PORT attribute of its own. The semicolon in
        // s3;cret needs no escape of its own inside the braces.
        QTest::newRow("server with comma port")
            << mssql << QStringList{"Server=db.local,1444", "Database=sales", "User_Name=sa", "Password=s3;cret"}
            << "DRIVER={FreeTDS};SERVER={db.local};PORT={1444};DATABASE={sales};UID={sa};PWD={s3;cret};TDS_Version=7.4";
        // A colon separates the port just as a comma does, and an empty database leaves the
        // DATABASE attribute out altogether rather than sending it empty.
        QTest::newRow("server with colon port, no database")
            << mssql << QStringList{"Server=127.0.0.1:1433", "Database=", "User_Name=sa", "Password=x"}
            << "DRIVER={FreeTDS};SERVER={127.0.0.1};PORT={1433};UID={sa};PWD={x};TDS_Version=7.4";
        // The square brackets only separate the address from the port, so they are gone from the
        // SERVER value.
        QTest::newRow("bracketed IPv6 with port")
            << mssql << QStringList{"Server=[::1]:1433", "Database=d", "User_Name=u", "Password=p"}
            << "DRIVER={FreeTDS};SERVER={::1};PORT={1433};DATABASE={d};UID={u};PWD={p};TDS_Version=7.4";
        QTest::newRow("named instance stays in the server")
            << mssql << QStringList{"Server=HOST\\SQLEXPRESS", "Database=d", "User_Name=u", "Password=p"}
            << "DRIVER={FreeTDS};SERVER={HOST\\SQLEXPRESS};DATABASE={d};UID={u};PWD={p};TDS_Version=7.4";
        // With the newline, what follows the colon is no longer just a number, so no PORT is split
        // off and the value is passed on unchanged, line break included.
        QTest::newRow("a line break after the port keeps the server whole")
            << mssql << QStringList{"Server=db.local:1433\n", "Database=d", "User_Name=u", "Password=p"}
            << "DRIVER={FreeTDS};SERVER={db.local:1433\n};DATABASE={d};UID={u};PWD={p};TDS_Version=7.4";
        // Splitting at the last colon would turn ::1 into a host of one colon and port 1. Without
        // brackets the whole text has to stay the host.
        QTest::newRow("bare IPv6 is all host")
            << mssql << QStringList{"Server=::1", "Database=d", "User_Name=u", "Password=p"}
            << "DRIVER={FreeTDS};SERVER={::1};DATABASE={d};UID={u};PWD={p};TDS_Version=7.4";
        // The file path goes in without braces and without doubling, even though it holds a space,
        // an equals sign and braces. A semicolon would end such a bare value, which is why
        // accessOpenFailuresSayWhy() expects a name containing one to be refused.
        QTest::newRow("access file passed bare")
            << access << QStringList{"Database=/data/a=b {x}.mdb"} << "DRIVER={MDBTools};DBQ=/data/a=b {x}.mdb";
    }

    // Needs no connection, as it only builds text. The whole string is compared, so the order of
    // the attributes and the closing TDS_Version are fixed as well.
    void buildsConnectionStrings()
    {
        QFETCH(int, flavor);
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        QCOMPARE(dal::odbc::connectionString(OdbcFlavor(flavor), ParamList(lines)), expected);
    }

    // Each row gives a driver message, the password in use and the text that may be shown to the
    // user.
    void keepsPasswordsOutOfMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("scrubbed");
        QTest::newRow("plain attribute") << "bad string DSN=x;PWD=abc;UID=u" << "abc" << "bad string DSN=x;PWD=***;UID=u";
        // The password a}b;c appears in the message in its escaped form {a}}b;c}. The scrubber has
        // to read past the doubled brace and the semicolon to find the real end, and the braces go
        // together with the value.
        QTest::newRow("braced with doubled brace and semicolon")
            << "in 'SERVER={h};PWD={a}}b;c};UID={u}'" << "a}b;c" << "in 'SERVER={h};PWD=***;UID={u}'";
        // The long attribute name counts too, in lower case and with blanks around the equals
        // sign; those blanks stay in the scrubbed text.
        QTest::newRow("long form, any case, spaces") << "password = hunter2; x" << "hunter2" << "password = ***; x";
        // Replacing pw wherever it occurs would also damage the user name pwx, so such a short
        // password is hidden only where it is the value of the attribute.
        QTest::newRow("a short password only as the attribute's value")
            << "PWD=pw;UID=pwx" << "pw" << "PWD=***;UID=pwx";
        // Only the secret goes: what merely looks like a password attribute stays as the driver wrote it.
        QTest::newRow("a user name holding PWD=") << "Access denied for user 'PWD=abc'@'localhost' (using password: YES)"
                                                 << "s3cret" << "Access denied for user 'PWD=abc'@'localhost' (using password: YES)";
        // Here no attribute name announces the password, so it has to be found by its own text.
        // Unlike the two-letter password above, this one is replaced in free text.
        QTest::newRow("the password quoted in free text") << "user 'bob' with 's3cr;t' refused" << "s3cr;t"
                                                          << "user 'bob' with '***' refused";
    }

    void keepsPasswordsOutOfMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, password);
        QFETCH(QString, scrubbed);
        QCOMPARE(dal::odbc::scrubPassword(message, password), scrubbed);
    }

    // psqlodbc names the user it tried in its message, so what reached the driver can be seen.
    // (psqlodbc would keep the braces of a braced UID as part of the name: a data source is opened
    // with the values as separate arguments.)
    void fieldValuesReachTheDriverWhole_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("userInMessage");
        QTest::newRow("semicolon and equals sign") << "x;DATABASE=other" << "pw;UID=quillon" << "x;DATABASE=other";
        QTest::newRow("closing brace") << "a}b" << "p}w" << "a}b";
        QTest::newRow("braces and semicolons") << "{u};UID={z}" << "}}{{;" << "{u};UID={z}";
        // The password is right for the account without the semicolon. If the user name were cut
        // at that character the login would succeed, and openError() would report the Usage kind
        // instead of Connection.
        QTest::newRow("right password, user with a suffix") << "quillon;" << "quillon_pw" << "quillon;";
    }

    // Every login here is meant to fail. The user name is searched for together with the double
    // quotes around it, so a name that was cut short or had something added does not match.
    void fieldValuesReachTheDriverWhole()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, userInMessage);
        const DbError error = openError(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn(), user, password));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY2(error.message().contains(QStringLiteral("\"%1\"").arg(userInMessage)), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(password), qPrintable(error.message()));
    }

    // Uses an existing account, so the refusal comes from the server's password check and not from
    // an unknown user. The server's wording must come through while the password stays out of it.
    void wrongPasswordIsRefusedWithoutShowingIt()
    {
        const QString password = QStringLiteral("not-the-password");
        const DbError error = openError(OdbcFlavor::DataSource,
                                        dsnParams(testservers::odbcPostgresDsn(), QStringLiteral("quillon"), password));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY2(error.message().contains(QLatin1String("password authentication failed")), qPrintable(error.message()));
        QVERIFY(!error.message().contains(password));
    }

    // Puts an oversized value into one field at a time. The visible part of the password is the
    // same in every row, so the test can look for it in the message.
    void overlongFieldsFailCleanly_data()
    {
        QTest::addColumn<QStringList>("lines");
        const QString longText(10000, QLatin1Char('x'));
        QTest::newRow("user") << QStringList{"DataSource=" + testservers::odbcPostgresDsn(), "User_Name=" + longText,
                                             "Password=secret-pw"};
        QTest::newRow("data source") << QStringList{"DataSource=" + longText, "User_Name=quillon", "Password=secret-pw"};
        // The recognisable part comes first, so even a message that quotes only the beginning of
        // the long password would be caught.
        QTest::newRow("password") << QStringList{"DataSource=" + testservers::odbcPostgresDsn(), "User_Name=quillon",
                                                 "Password=secret-pw" + longText};
        // Four times 10000 characters is more than 32767, the largest length that the signed
        // 16-bit arguments of SQLConnect can carry.
        QTest::newRow("beyond the API's length")
            << QStringList{"DataSource=" + testservers::odbcPostgresDsn(), "User_Name=" + longText + longText + longText + longText,
                           "Password=secret-pw"};
    }

    // A value that is too long must end in an ordinary Connection error with some text in it. The
    // failure output is cut to 300 characters because a message may repeat the long value.
    void overlongFieldsFailCleanly()
    {
        QFETCH(QStringList, lines);
        const DbError error = openError(OdbcFlavor::DataSource, ParamList(lines));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY(!error.message().isEmpty());
        QVERIFY2(!error.message().contains(QLatin1String("secret-pw")), qPrintable(error.message().left(300)));
    }

    // The same two rows go through three drivers, and each table row adds the field kinds that the
    // driver is expected to report. The setup statements run in order, starting with a drop that
    // removes what an earlier failed run left behind.
    void readsTypedValuesExactly_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QList<int>>("kinds");
        // The C++ escapes put a real tab and a real line break into the SQL text. The %1 is the
        // flag literal: PostgreSQL does not take the integer 1 for a boolean column, so it gets
        // true, while the other two get 1.
        const QString insert = QStringLiteral(
            "INSERT INTO odbc_values VALUES (1, 12345678.91, 'ab  ', 'Grüße 😀\ttab\r\nline  ', %1, '2024-02-29'),"
            " (2, NULL, '', NULL, NULL, NULL)");
        const QList<int> kinds{int(FieldKind::Integer), int(FieldKind::Float), int(FieldKind::Text),
                               int(FieldKind::LongText), int(FieldKind::Boolean), int(FieldKind::Date)};
        QTest::newRow("sqlite") << testservers::odbcSqliteDsn()
                                << QStringList{"DROP TABLE IF EXISTS odbc_values",
                                               "CREATE TABLE odbc_values (id INTEGER, amount DECIMAL(10,2), code VARCHAR(10),"
                                               " note TEXT, flag BIT, day DATE)",
                                               insert.arg(1)}
                                // SQLite has no decimal type: sqliteodbc describes the column as text.
                                << QList<int>{kinds.at(0), int(FieldKind::Text), kinds.at(2), kinds.at(3), kinds.at(4), kinds.at(5)};
        QTest::newRow("postgresql") << testservers::odbcPostgresDsn()
                                    << QStringList{"DROP TABLE IF EXISTS odbc_values",
                                                   "CREATE TABLE odbc_values (id integer, amount numeric(10,2), code varchar(10),"
                                                   " note text, flag boolean, day date)",
                                                   insert.arg("true")}
                                    << kinds;
        // The emoji takes four bytes in UTF-8, which MariaDB stores only in a utf8mb4 column; its
        // three-byte character set cannot hold it.
        QTest::newRow("mariadb") << testservers::odbcMariaDbDsn()
                                 << QStringList{"DROP TABLE IF EXISTS odbc_values",
                                                "CREATE TABLE odbc_values (id int, amount decimal(10,2), code varchar(10),"
                                                " note text, flag bit(1), day date) CHARACTER SET utf8mb4",
                                                insert.arg(1)}
                                 << kinds;
    }

    // Checks the column descriptions first, then the values. The second row is nearly all NULL, so
    // it shows whether NULL and the empty string stay apart.
    void readsTypedValuesExactly()
    {
        QFETCH(QString, dsn);
        QFETCH(QStringList, setup);
        QFETCH(QList<int>, kinds);
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        for (const QString &sql : setup)
            VERIFY_DB(run(*backend, sql));
        // Declared after the backend, so it is destroyed first and its statement is gone before
        // the connection is.
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT id, amount, code, note, flag, day FROM odbc_values ORDER BY id")));
        const dal::FieldList fields = cursor->fields();
        QCOMPARE(fields.size(), 6);
        for (int i = 0; i < 6; ++i)
            QVERIFY2(int(fields.at(i).kind) == kinds.at(i),
                     qPrintable(QStringLiteral("%1: kind %2").arg(fields.at(i).name).arg(int(fields.at(i).kind))));
        // The length declared for the varchar(10) column has to come through from each of the
        // three drivers.
        QCOMPARE(fields.at(2).size, 10);

        RowStore rows;
        VERIFY_DB(rows = fetchAll(*cursor));
        QCOMPARE(rows.rowCount(), 2);
        // The amount must keep all its digits as text even where its kind is Float. The short code
        // loses its trailing blanks, 'ab  ' giving ab, but the long note keeps its own, so
        // trimming must not spread to long text. The flag reads as true whether it was stored as a
        // bit or as a boolean.
        const QStringList first{"1", "12345678.91", "ab", "Grüße 😀\ttab\r\nline  ", "true", "2024-02-29"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rows.text(0, i), first.at(i));
        QCOMPARE(rows.text(1, 0), QStringLiteral("2"));
        QVERIFY(!rows.isNull(1, 2));  // the empty string stays an empty string
        QCOMPARE(rows.text(1, 2), QString());
        // These are amount, note, flag and day, which the second row inserted as NULL.
        for (int i : {1, 3, 4, 5})
            QVERIFY2(rows.isNull(1, i), qPrintable(fields.at(i).name));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE odbc_values")));
    }

    // Long values arrive from the driver in pieces; a surrogate pair may straddle two of them.
    void readsLongValuesWhole()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn())));
        QString expected;
        // Builds 120000 UTF-16 units on the client, to be compared with the same text produced by
        // repeat() on the server.
        for (int i = 0; i < 40000; ++i)
            expected += QStringLiteral("a😀");  // 3 UTF-16 units: pairs fall on both sides of any piece boundary
        QString value;
        VERIFY_DB(value = firstValue(*backend, QStringLiteral("SELECT repeat('a😀', 40000)")));
        QCOMPARE(value.size(), expected.size());
        // A plain condition reports a mismatch without printing two strings of this length.
        QVERIFY(value == expected);
        QByteArray bytes;
        // The server builds 200000 bytes, among them zero bytes and line breaks, and the backend
        // shows binary data as lowercase hex digits. The text is therefore the eight-digit pattern
        // 50000 times, 400000 characters in all.
        VERIFY_DB(bytes = firstValue(*backend, QStringLiteral("SELECT decode(repeat('00ff0d0a', 50000), 'hex')")).toLatin1());
        QCOMPARE(bytes, QByteArray("00ff0d0a").repeated(50000));
    }

    // Covers statements that return no rows, then one text that holds two queries.
    void runsCommandsAndMultipleResults()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn())));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE IF EXISTS odbc_cmd")));
        VERIFY_DB(run(*backend, QStringLiteral("CREATE TABLE odbc_cmd (n integer)")));
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->execute(QStringLiteral("INSERT INTO odbc_cmd SELECT generate_series(1, 3)")));
        QVERIFY(!cursor->hasResultSet());
        QCOMPARE(cursor->rowsAffected(), 3);
        // No row has n above 5, as the table holds 1 to 3. The count must then be 0.
        VERIFY_DB(cursor = backend->execute(QStringLiteral("UPDATE odbc_cmd SET n = n WHERE n > 5")));
        QCOMPARE(cursor->rowsAffected(), 0);

        // One execute() call yields two results on the same cursor. The first is drained before
        // moving on, and after nextResult() the cursor describes the second one, so fields() now
        // has two entries.
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT 'one' AS a; SELECT 2 AS b, 3 AS c")));
        QCOMPARE(fetchAll(*cursor).text(0, 0), QStringLiteral("one"));
        bool more = false;
        VERIFY_DB(more = cursor->nextResult());
        QVERIFY(more);
        QCOMPARE(cursor->fields().size(), 2);
        QCOMPARE(fetchAll(*cursor).text(0, 1), QStringLiteral("3"));
        VERIFY_DB(more = cursor->nextResult());
        QVERIFY(!more);
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE odbc_cmd")));
    }

    // The error must come from execute() itself, as nothing is fetched here. The closing query
    // shows that a failed statement leaves the connection usable.
    void reportsStatementErrors()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn())));
        try {
            backend->execute(QStringLiteral("SELECT * FROM odbc_no_such_table"));
            QFAIL("a missing table was accepted");
        } catch (const DbError &error) {
            QCOMPARE(error.kind(), DbError::Kind::Statement);
            QVERIFY2(error.message().contains(QLatin1String("odbc_no_such_table")), qPrintable(error.message()));
        }
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT 41 + 1")), QStringLiteral("42"));
    }

    // Each statement would run far longer than the 700 ms the test waits before cancelling: two
    // sleep for 10 s, one sleeps 1 ms for each of 20000 rows and so needs at least 20 s, and the
    // SQLite one counts up to a thousand million inside the test's own process.
    void cancelsARunningStatement_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("sql");
        QTest::newRow("psqlodbc sleep") << testservers::odbcPostgresDsn() << "SELECT pg_sleep(10)";
        QTest::newRow("psqlodbc rows") << testservers::odbcPostgresDsn()
                                       << "SELECT g, pg_sleep(0.001) FROM generate_series(1, 20000) g";
        QTest::newRow("sqliteodbc recursive") << testservers::odbcSqliteDsn()
                                              << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c"
                                                 " WHERE x < 1000000000) SELECT count(*) FROM c";
        QTest::newRow("mariadb sleep") << testservers::odbcMariaDbDsn() << "SELECT SLEEP(10)";
    }

    // Runs a long statement on this thread and cancels it from another, then measures how soon
    // control comes back.
    void cancelsARunningStatement()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, sql);
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        QVERIFY(backend->canCancel());
        // Written by the cancelling thread and read by this one, hence atomic.
        std::atomic<qint64> cancelledAt = 0;
        QElapsedTimer clock;
        clock.start();
        // The lambda refers to locals of this function, and destroying a thread that was not
        // joined ends the program. So no check that can return early may stand between this line
        // and join().
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            // The time is taken before the call, so whatever cancel() itself needs counts towards
            // the delay.
            cancelledAt = clock.elapsed();
            backend->cancel();
        });
        // Stays in place if the statement ends without an error, and then fails the comparison
        // with Cancelled below.
        DbError failure(DbError::Kind::Usage, QStringLiteral("<finished normally>"));
        try {
            run(*backend, sql);
        } catch (const DbError &error) {
            failure = error;
        }
        // Read before join(), so waiting for the other thread to finish is not counted. A
        // statement cancelled at 700 ms and back at 720 ms gives 20 ms.
        const qint64 returnedAt = clock.elapsed();
        canceller.join();
        qInfo("returned %lld ms after the cancel", returnedAt - cancelledAt);
        QCOMPARE(failure.kind(), DbError::Kind::Cancelled);
        QCOMPARE(failure.message(), dal::operationAbortedText());
        QVERIFY2(returnedAt - cancelledAt < 1000, qPrintable(QStringLiteral("returned %1 ms after the cancel")
                                                                 .arg(returnedAt - cancelledAt)));
        // The cancel must hit only the statement that was running, so the same connection has to
        // answer a new query.
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT 7")), QStringLiteral("7"));
        // A cancel with nothing running reaches nothing, and the next statement runs whole.
        backend->cancel();
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT 8")), QStringLiteral("8"));
    }

    // Creates three tables: one with typical columns, one whose name differs by a single
    // character, and one whose name holds a blank and a double quote. The listings must tell them
    // apart.
    void listsTablesAndFieldsOfPostgres()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn())));
        for (const char *sql : {"DROP TABLE IF EXISTS odbc_meta", "DROP TABLE IF EXISTS odbcXmeta",
                                "DROP TABLE IF EXISTS \"odbc we\"\"ird\"",
                                "CREATE TABLE odbc_meta (id serial PRIMARY KEY, name varchar(30) NOT NULL,"
                                " amount numeric(10,2) DEFAULT 0, note text)",
                                "CREATE TABLE odbcXmeta (other integer)",
                                "CREATE TABLE \"odbc we\"\"ird\" (k integer)", "INSERT INTO \"odbc we\"\"ird\" VALUES (1), (2)"})
            VERIFY_DB(run(*backend, QString::fromUtf8(sql)));

        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->tables());
        RowStore tables = fetchAll(*cursor);
        QStringList names;
        // Each row must be numbered from 1 without gaps, be a plain table and lie outside the
        // system catalog. Other tables may exist on the server, so the names are only searched for
        // and not compared as a full list.
        for (qsizetype r = 0; r < tables.rowCount(); ++r) {
            QCOMPARE(column(tables, cursor->fields(), r, "RECNO"), QString::number(r + 1));
            QCOMPARE(column(tables, cursor->fields(), r, "TABLE_TYPE"), QStringLiteral("TABLE"));
            QVERIFY(column(tables, cursor->fields(), r, "SCHEMA_NAME") != QLatin1String("pg_catalog"));
            names.append(column(tables, cursor->fields(), r, "SCHEMA_NAME") + '.'
                         + column(tables, cursor->fields(), r, "TABLE_NAME"));
        }
        QVERIFY2(names.contains("public.odbc_meta") && names.contains("public.odbc we\"ird"), qPrintable(names.join(", ")));

        // The name is data: '_' is not a wildcard matching odbcXmeta.
        VERIFY_DB(cursor = backend->fields(QStringLiteral("odbc_meta")));
        const dal::FieldList f = cursor->fields();
        RowStore fields = fetchAll(*cursor);
        // The similar table has one column, so a wildcard match would give 5 rows instead of 4.
        QCOMPARE(fields.rowCount(), 4);
        // The serial column gets its default from a sequence, yet it is expected as AutoIncrement
        // with no Default beside it. The numeric column shows an ordinary default.
        const QStringList expected[] = {
            {"id", "1", "Integer", "NotNull,PrimaryKey,AutoIncrement", "<null>"},
            {"name", "2", "Text", "NotNull", "30"},
            {"amount", "3", "Float", "Nullable,Default", "<null>"},
            {"note", "4", "LongText", "Nullable", "<null>"},
        };
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(column(fields, f, r, "TABLE_NAME"), QStringLiteral("odbc_meta"));
            QCOMPARE(column(fields, f, r, "SCHEMA_NAME"), QStringLiteral("public"));
            QCOMPARE(column(fields, f, r, "COLUMN_NAME"), expected[r].at(0));
            QCOMPARE(column(fields, f, r, "COLUMN_POSITION"), expected[r].at(1));
            QCOMPARE(column(fields, f, r, "COLUMN_DATATYPE"), expected[r].at(2));
            QCOMPARE(column(fields, f, r, "COLUMN_ATTRIBUTES"), expected[r].at(3));
        }
        QCOMPARE(column(fields, f, 1, "COLUMN_TYPENAME"), QStringLiteral("varchar(30)"));
        QCOMPARE(column(fields, f, 1, "COLUMN_LENGTH"), QStringLiteral("30"));
        QCOMPARE(column(fields, f, 2, "COLUMN_TYPENAME"), QStringLiteral("numeric(10,2)"));
        QCOMPARE(column(fields, f, 2, "COLUMN_PRECISION"), QStringLiteral("10"));
        QCOMPARE(column(fields, f, 2, "COLUMN_SCALE"), QStringLiteral("2"));

        // The argument is read as an SQL name: the part before the dot is the schema, and the
        // doubled quote inside the quoted part stands for one. The column name is the fifth cell
        // of the listing.
        VERIFY_DB(cursor = backend->fields(QStringLiteral("public.\"odbc we\"\"ird\"")));
        QCOMPARE(fetchAll(*cursor).text(0, 4), QStringLiteral("k"));
        // A table that does not exist gives an empty listing and not an error.
        VERIFY_DB(cursor = backend->fields(QStringLiteral("odbc_none")));
        QCOMPARE(fetchAll(*cursor).rowCount(), 0);

        // Counting the two rows inserted above shows that the quoted name really reaches the table
        // and does not just look right.
        const QString quoted = backend->quoteIdentifier(QStringLiteral("odbc we\"ird"));
        QCOMPARE(quoted, QStringLiteral("\"odbc we\"\"ird\""));
        QCOMPARE(firstValue(*backend, "SELECT count(*) FROM " + quoted), QStringLiteral("2"));
        for (const char *sql : {"DROP TABLE odbc_meta", "DROP TABLE odbcXmeta", "DROP TABLE \"odbc we\"\"ird\""})
            VERIFY_DB(run(*backend, QString::fromUtf8(sql)));
    }

    // MariaDB quotes with backticks and doubles a backtick inside the name; the query proves that
    // the server accepts the result.
    void quotesByEachDatabasesRule()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcMariaDbDsn())));
        QCOMPARE(backend->quoteIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
        QCOMPARE(firstValue(*backend, "SELECT 5 AS " + backend->quoteIdentifier(QStringLiteral("a`b"))), QStringLiteral("5"));
        // This backend is never opened, so its quoting cannot depend on a connection. Only the
        // closing bracket is doubled.
        QCOMPARE(dal::createBackend(QStringLiteral("MSSQL"))->quoteIdentifier(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
    }

    void bindsValuesAsData_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("postgresql") << testservers::odbcPostgresDsn();
        QTest::newRow("sqlite") << testservers::odbcSqliteDsn();
        QTest::newRow("mariadb") << testservers::odbcMariaDbDsn();
    }

    // Values must travel beside the SQL and not inside it. The first note holds a quote, a
    // question mark, a semicolon and a comment sign, any of which would change the statement if it
    // were pasted into the text.
    void bindsValuesAsData()
    {
        QFETCH(QString, dsn);
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE IF EXISTS odbc_bound")));
        VERIFY_DB(run(*backend, QStringLiteral("CREATE TABLE odbc_bound (id integer, note varchar(40), amount numeric(10,2))")));
        qint64 affected = 0;
        VERIFY_DB(affected = backend->executeBound(QStringLiteral("INSERT INTO odbc_bound VALUES (?, ?, ?)"),
                                                   {QVariant(1), QVariant(QStringLiteral("it's ?; --x")), QVariant(QStringLiteral("12.50"))}));
        QCOMPARE(affected, 1);
        // An invalid variant and a null string variant are both passed as values without content.
        // The second one is read back as NULL below; the first is overwritten by the update.
        VERIFY_DB(affected = backend->executeBound(QStringLiteral("INSERT INTO odbc_bound VALUES (?, ?, ?)"),
                                                   {QVariant(2), QVariant(), QVariant(QMetaType::fromType<QString>())}));
        VERIFY_DB(affected = backend->executeBound(QStringLiteral("UPDATE odbc_bound SET note = ? WHERE id = ?"),
                                                   {QVariant(QStringLiteral("Grüße 😀")), QVariant(2)}));
        QCOMPARE(affected, 1);
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT id, note, amount FROM odbc_bound ORDER BY id")));
        RowStore rows = fetchAll(*cursor);
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.text(0, 1), QStringLiteral("it's ?; --x"));
        // The databases may write the same number as 12.5 or 12.50, so it is compared as a number.
        QCOMPARE(rows.text(0, 2).toDouble(), 12.5);
        QCOMPARE(rows.text(1, 1), QStringLiteral("Grüße 😀"));
        QVERIFY(rows.isNull(1, 2));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE odbc_bound")));
    }

    void transactionsCommitRollBackAndStayReadOnly_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("postgresql") << testservers::odbcPostgresDsn();
        QTest::newRow("mariadb") << testservers::odbcMariaDbDsn();
    }

    // The sums show which inserts lasted: 1 is rolled back and 2 committed, giving 2, where a
    // surviving 1 would give 3. Then 3 is refused and 4 is added, giving 6, where a surviving 3
    // would give 9.
    void transactionsCommitRollBackAndStayReadOnly()
    {
        QFETCH(QString, dsn);
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE IF EXISTS odbc_tx")));
        VERIFY_DB(run(*backend, QStringLiteral("CREATE TABLE odbc_tx (n integer)")));
        VERIFY_DB(backend->beginTransaction(false));
        VERIFY_DB(run(*backend, QStringLiteral("INSERT INTO odbc_tx VALUES (1)")));
        VERIFY_DB(backend->rollback());
        VERIFY_DB(backend->beginTransaction(false));
        VERIFY_DB(run(*backend, QStringLiteral("INSERT INTO odbc_tx VALUES (2)")));
        VERIFY_DB(backend->commit());
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT sum(n) FROM odbc_tx")), QStringLiteral("2"));

        // From here the transaction is read-only, and the server has to refuse the insert.
        VERIFY_DB(backend->beginTransaction(true));
        bool refused = false;
        try {
            run(*backend, QStringLiteral("INSERT INTO odbc_tx VALUES (3)"));
        } catch (const DbError &) {
            refused = true;
        }
        // Ends the transaction before the result is checked. PostgreSQL accepts no further
        // statement in a transaction after an error until it is rolled back.
        VERIFY_DB(backend->rollback());
        QVERIFY2(refused, "a read-only transaction accepted an INSERT");
        VERIFY_DB(run(*backend, QStringLiteral("INSERT INTO odbc_tx VALUES (4)")));  // autocommit and writing are back
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT sum(n) FROM odbc_tx")), QStringLiteral("6"));
        VERIFY_DB(run(*backend, QStringLiteral("DROP TABLE odbc_tx")));
    }

    // Fetches 10 of 5000 rows, so the statement is still in use when the connection closes. A
    // later fetch must throw a Usage error, as the caller closed the connection and no link was
    // lost. The cursor is then destroyed after the close, which must work too.
    void closingFreesStatementsACursorStillHolds()
    {
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(testservers::odbcPostgresDsn())));
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT generate_series(1, 5000)")));
        RowStore rows;
        rows.reset(cursor->fields());
        QCOMPARE(cursor->fetch(rows, 10), 10);
        QVERIFY(backend->isAlive());
        backend->close();
        QVERIFY(!backend->isOpen());
        QVERIFY(!backend->isAlive());
        try {
            cursor->fetch(rows, 10);
            QFAIL("a cursor of a closed connection fetched");
        } catch (const DbError &error) {
            QCOMPARE(error.kind(), DbError::Kind::Usage);
        }
    }

    // The owner reconnects on a Connection error or a dead isAlive(); a statement error must not
    // pass for one.
    void tellsALostLinkFromAStatementError_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("idSql");
        QTest::addColumn<QString>("killSql");
        // The %1 takes the session id that the query before it returned.
        QTest::newRow("postgresql") << testservers::odbcPostgresDsn() << "SELECT pg_backend_pid()"
                                    << "SELECT pg_terminate_backend(%1)";
        QTest::newRow("mariadb") << testservers::odbcMariaDbDsn() << "SELECT CONNECTION_ID()" << "KILL CONNECTION %1";
    }

    // Uses two sessions, one to be ended and one that ends it. A syntax error must give the
    // Statement kind and leave the session alive.
    void tellsALostLinkFromAStatementError()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, idSql);
        QFETCH(QString, killSql);
        std::unique_ptr<Backend> backend, killer;
        VERIFY_DB(backend = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        VERIFY_DB(killer = openBackend(OdbcFlavor::DataSource, dsnParams(dsn)));
        try {
            backend->execute(QStringLiteral("SELEC 1"));
            QFAIL("a syntax error was accepted");
        } catch (const DbError &error) {
            QCOMPARE(error.kind(), DbError::Kind::Statement);
        }
        QVERIFY(backend->isAlive());
        QString id;
        // The id is asked on the session that is to be ended, and the other session then ends it.
        VERIFY_DB(id = firstValue(*backend, idSql));
        VERIFY_DB(run(*killer, killSql.arg(id)));
        // No statement has failed on this session since it was ended, so isAlive() has to find out
        // about the loss by itself.
        QVERIFY(!backend->isAlive());
        try {
            backend->execute(QStringLiteral("SELECT 1"));
            QFAIL("a statement ran on a terminated session");
        } catch (const DbError &error) {
            QVERIFY2(error.kind() == DbError::Kind::Connection, qPrintable(error.message()));
        }
    }

    // The expected text comes from the ODBC driver manager, which looks the name up before any
    // driver or server is involved.
    void unknownDataSourceIsNamedInTheError()
    {
        const DbError error = openError(OdbcFlavor::DataSource, dsnParams(QStringLiteral("odbc_no_such_dsn")));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY2(error.message().contains(QLatin1String("Data source name not found")), qPrintable(error.message()));
    }

    // The time limit of 5 s lies below the login timeout of 10 s, so passing means that the
    // refused connection ended the attempt and not the timeout. Only the part of the password
    // before the semicolon is searched for, so a leak of the first half alone is caught too.
    void sqlServerFailsFastOnAClosedPort()
    {
        ParamList params;
        params.add(QStringLiteral("Server"), QStringLiteral("127.0.0.1,%1").arg(testservers::closedPort()));
        params.add(QStringLiteral("Database"), QStringLiteral("master"));
        params.add(QStringLiteral("User_Name"), QStringLiteral("sa"));
        params.add(QStringLiteral("Password"), QStringLiteral("Secret;Pw"));
        QElapsedTimer clock;
        clock.start();
        const DbError error = openError(OdbcFlavor::SqlServer, params);
        qInfo("failed after %lld ms: %s", clock.elapsed(), qPrintable(error.message()));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY2(error.message().contains(QLatin1String("Unable to connect")), qPrintable(error.message()));
        QVERIFY(!error.message().contains(QLatin1String("Secret")));
    }

    // A server that takes the socket and never answers: only the login timeout ends the wait.
    void sqlServerLoginTimesOut()
    {
        // Port 0 lets the system pick a free port. Connections are accepted by the system's listen
        // queue even though the test never takes one out, so the client connects and then waits
        // for a reply.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ParamList params;
        params.add(QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        params.add(QStringLiteral("Database"), QStringLiteral("master"));
        params.add(QStringLiteral("User_Name"), QStringLiteral("sa"));
        params.add(QStringLiteral("Password"), QStringLiteral("pw"));
        QElapsedTimer clock;
        clock.start();
        const DbError error = openError(OdbcFlavor::SqlServer, params, 2);
        const qint64 elapsed = clock.elapsed();
        qInfo("failed after %lld ms: %s", elapsed, qPrintable(error.message()));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        // The timeout passed is 2 s. The lower bound shows that the login really waited, and the
        // upper one lies below the default of 10 s, so the value given here must have been
        // applied.
        QVERIFY2(elapsed >= 1500 && elapsed < 6000, qPrintable(QString::number(elapsed)));
        QVERIFY2(!error.message().isEmpty(), "no message");
    }

    // An empty path means that accessCopy() has already recorded a skip or a failure. That does
    // not leave this function, so the test must return by itself.
    void accessReadsTheSample()
    {
        const QString mdb = accessCopy();
        if (mdb.isEmpty())
            return;
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::Access, ParamList({"Database=" + mdb})));
        // Unlike the data sources in cancelsARunningStatement(), an Access connection must say
        // that it cannot cancel.
        QVERIFY(!backend->canCancel());
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT * FROM DateTest")));
        const dal::FieldList fields = cursor->fields();
        QStringList names;
        for (const auto &field : fields)
            names.append(field.name);
        QCOMPARE(names, QStringList({"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
        QCOMPARE(fields.at(0).kind, FieldKind::Integer);
        QCOMPARE(fields.at(1).kind, FieldKind::DateTime);
        RowStore rows = fetchAll(*cursor);
        QCOMPARE(rows.rowCount(), 6);
        QCOMPARE(rows.text(0, 0), QStringLiteral("1"));
        QCOMPARE(rows.text(0, 1), QStringLiteral("2021-12-02 00:00:00"));
        QCOMPARE(rows.text(0, 4), QStringLiteral("Hello"));
        // This row holds a real line break, while the next one checked holds backslashes and
        // letters that only look like one. Neither may be turned into the other.
        QCOMPARE(rows.text(5, 4), QStringLiteral("New line\r\nin field"));
        QCOMPARE(rows.text(4, 5), QStringLiteral("Escaped new line \\r\\n in field"));

        // Covers a table name in brackets and a LIKE pattern with a percent sign, which two of the
        // six rows match.
        VERIFY_DB(cursor = backend->execute(QStringLiteral("SELECT IDCol FROM [DateTest] WHERE ShortTextCol LIKE 'Pre%'")));
        QCOMPARE(fetchAll(*cursor).rowCount(), 2);
    }

    // The listing must hold the sample's single user table and none of the system tables that an
    // Access file carries. Positions count from 1, so the row at index 5 has position 6.
    void accessListsItsOwnTablesAndFields()
    {
        const QString mdb = accessCopy();
        if (mdb.isEmpty())
            return;
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::Access, ParamList({"Database=" + mdb})));
        std::unique_ptr<dal::Cursor> cursor;
        VERIFY_DB(cursor = backend->tables());
        RowStore tables = fetchAll(*cursor);
        QCOMPARE(tables.rowCount(), 1);
        QCOMPARE(column(tables, cursor->fields(), 0, "TABLE_NAME"), QStringLiteral("DateTest"));

        VERIFY_DB(cursor = backend->fields(QStringLiteral("DateTest")));
        RowStore fields = fetchAll(*cursor);
        QCOMPARE(fields.rowCount(), 6);
        QCOMPARE(column(fields, cursor->fields(), 0, "COLUMN_NAME"), QStringLiteral("IDCol"));
        QCOMPARE(column(fields, cursor->fields(), 0, "COLUMN_DATATYPE"), QStringLiteral("Integer"));
        QCOMPARE(column(fields, cursor->fields(), 5, "COLUMN_NAME"), QStringLiteral("ShortTextCol"));
        QCOMPARE(column(fields, cursor->fields(), 5, "COLUMN_POSITION"), QStringLiteral("6"));
        QCOMPARE(backend->quoteIdentifier(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
    }

    // Gives the error kind and a piece of the message, which is in Italian; "sola lettura" means
    // read-only. A leading comment or lower-case keywords must not hide a write, and a query that
    // is merely not understood must get the Statement kind instead.
    void accessRefusesWritesClearlyAndQuietly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("insert") << "INSERT INTO DateTest (IDCol) VALUES (9)" << int(DbError::Kind::ReadOnly) << "sola lettura";
        QTest::newRow("update after a comment") << "-- change\nUPDATE DateTest SET IDCol = 1" << int(DbError::Kind::ReadOnly)
                                                << "sola lettura";
        QTest::newRow("delete") << "delete from DateTest" << int(DbError::Kind::ReadOnly) << "sola lettura";
        QTest::newRow("order by is not understood") << "SELECT * FROM DateTest ORDER BY IDCol"
                                                    << int(DbError::Kind::Statement) << "ORDER BY";
    }

    // Points the process's output descriptors at a file while the statement runs, then checks the
    // error, the captured output and the bytes of the database file. Redirecting the descriptors
    // also catches what a C library prints directly.
    void accessRefusesWritesClearlyAndQuietly()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QFETCH(QString, says);
        const QString mdb = accessCopy();
        if (mdb.isEmpty())
            return;
        std::unique_ptr<Backend> backend;
        VERIFY_DB(backend = openBackend(OdbcFlavor::Access, ParamList({"Database=" + mdb})));
        const QByteArray before = fileBytes(mdb);

        // Whatever mdbtools prints while parsing must reach neither standard output nor standard error.
        QTemporaryDir dir;
        const QByteArray outPath = QFile::encodeName(dir.filePath(QStringLiteral("output.txt")));
        // Empties the buffer first, so text printed earlier does not land in the file.
        std::fflush(stdout);
        // Copies of the original descriptors, needed to undo the redirection. Until they are back
        // in place nothing may return early or print, as Qt Test's own report would end up in the
        // file.
        const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
        const int file = ::open(outPath.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        DbError failure(DbError::Kind::Usage, QStringLiteral("<accepted>"));
        try {
            run(*backend, sql);
        } catch (const DbError &error) {
            failure = error;
        }
        // Writes out what is still buffered while standard output still points at the file; after
        // the next line it would reach the real output and go unnoticed.
        std::fflush(stdout);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        ::close(savedOut);
        ::close(savedErr);
        ::close(file);

        // The checks start only now that the descriptors are restored, so that a failure is
        // reported where it can be seen.
        QCOMPARE(int(failure.kind()), kind);
        QVERIFY2(failure.message().contains(says), qPrintable(failure.message()));
        QCOMPARE(fileBytes(QString::fromLocal8Bit(outPath)), QByteArray());
        QCOMPARE(fileBytes(mdb), before);
        // Six rows, as in the untouched sample, and the connection still answers after the
        // refusal.
        QCOMPARE(firstValue(*backend, QStringLiteral("SELECT COUNT(*) FROM DateTest")), QStringLiteral("6"));
    }

    void accessOpenFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing file") << "/nonexistent/none.mdb" << "non trovato";
        // The path goes into the connection string without braces, so this name would read as two
        // DBQ attributes. The message has to point at the semicolon.
        QTest::newRow("semicolon in the name") << "/tmp/a;DBQ=b.mdb" << "';'";
        QTest::newRow("no file named") << "" << "Indicare";
    }

    // All three cases have to fail as Connection errors while opening, with a text that tells the
    // user the cause.
    void accessOpenFailuresSayWhy()
    {
        QFETCH(QString, file);
        QFETCH(QString, says);
        const DbError error = openError(OdbcFlavor::Access, ParamList({"Database=" + file}));
        QCOMPARE(error.kind(), DbError::Kind::Connection);
        QVERIFY2(error.message().contains(says), qPrintable(error.message()));
    }

private:
    // The marker text keeps a file that cannot be opened apart from an empty one, which matters
    // where the captured output is expected to be empty.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // A copy of the read-only sample in a folder of this test; empty (and the test skipped) when
    // the sample is missing.
    QString accessCopy()
    {
        const QString sample = testservers::accessSample();
        if (sample.isEmpty()) {
            // The QSKIP and QFAIL macros return without a value, which does not compile in a
            // function that returns a string. The functions behind them only record the outcome,
            // hence the explicit return and the callers' test for an empty path.
            QTest::qSkip("the MS Access sample DateTestDatabase.mdb is missing", __FILE__, __LINE__);
            return {};
        }
        // The first call makes the copy and later calls reuse it, so every Access test works on
        // the same file and none may change it. The blank in the name also goes through the
        // connection string.
        const QString copy = m_dir.filePath(QStringLiteral("DateTest copy.mdb"));
        if (!QFileInfo::exists(copy) && !QFile::copy(sample, copy)) {
            QTest::qFail("could not copy the MS Access sample", __FILE__, __LINE__);
            return {};
        }
        return copy;
    }

    // Lives as long as the test object, so the copy lasts across all tests, and the folder is
    // removed with it at the end.
    QTemporaryDir m_dir;
};

// Provides a main() without a GUI application, so no display is needed. The moc output has to be
// included here because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestOdbcBackend)
#include "tst_odbcbackend.moc"
