/*
 * Runs SQL against a real SQLite file in a temporary directory and compares what the data layer
 * hands back with literal values or with what the SQLite library itself says. Each test gets a
 * fresh database file and one open connection from init(). It then drives a Query or MetaInfoQuery
 * through that connection and checks the effect with exec() and scalar(), which run over the same
 * connection but in queries of their own. The connection is the shared state, so options set on it
 * hold until cleanup() destroys it. Expected errors are caught as DbError values and compared by
 * kind or message.
 */
#include "dal/backends/sqlite/sqlitetypes.h"
#include "dal/connection.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"
#include "dal/tablecountwalk.h"
#include "tests/testlib/dbverify.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

using namespace dal;

// The data set over the SQLite backend: packets, navigation, the outcomes of unusual statements,
// the update path and the catalogue.
class TestDataSet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here and handed to the queries as a raw pointer. The tests keep their queries as
    // locals, so these are gone before cleanup() destroys the connection; a query kept in a member
    // would outlive it.
    std::unique_ptr<Connection> m_connection;

    // Replaces the current connection with a new, open one on the given file in the temporary
    // directory. Queries still pointing at the old connection are left dangling, so call this
    // before creating any. The name hides QObject::connect inside this class, so a signal
    // connection made here has to be written with its qualified name.
    Connection &connect(const QString &file = QStringLiteral("data.sdb"))
    {
        m_connection = std::make_unique<Connection>();
        m_connection->setDriverId(QStringLiteral("SQLite"));
        m_connection->params().add(QStringLiteral("Database"), m_dir.filePath(file));
        m_connection->params().add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
        m_connection->params().add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
        m_connection->setConnected(true);
        return *m_connection;
    }

    // Helpers for set-up and checks; an error becomes the returned text so that the comparison
    // that follows fails with the engine's message.
    QString exec(const QString &sql)
    {
        // A fresh Query for each call leaves the query under test as it was. Success gives an
        // empty string, which is why set-up lines compare the result with QString(): a failed
        // CREATE then stops the test at once and shows the message.
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({sql});
        const auto error = dbErrorOf([&] { q.execSQL(); });
        if (error)
            qWarning("%s\n   in: %s", qPrintable(error->message()), qPrintable(sql));
        return error ? error->message() : QString();
    }

    // Reads the first field of the first row as text. NULL comes back as "<NULL>", so it can't be
    // mistaken for an empty string, and a failed open comes back as the error message.
    QString scalar(const QString &sql)
    {
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({sql});
        const auto error = dbErrorOf([&] { q.open(); });
        if (error)
            return error->message();
        return q.isNull(0) ? QStringLiteral("<NULL>") : q.fieldText(0);
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // tests may create tables of the same name without dropping them. The file is removed before
    // connecting, since an open connection would otherwise keep working on the old content.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("data.sdb")));
        DB_VERIFY(connect());
    }
    // Destroys the connection after each test, also after a failed one, so that the next init()
    // can remove the database file.
    void cleanup() { m_connection.reset(); }

    void rowsArriveInPacketsOnDemand()
    {
        // The packet size is set on the connection before the query opens. With 1234 rows and
        // packets of 500, the result arrives as 500, 500 and 234 rows.
        m_connection->options().fetch.rowsetSize = 500;
        Query q;
        q.setConnection(m_connection.get());
        QSignalSpy appended(&q, &DataSet::rowsAppended);
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1234)",
                  "SELECT x, 'row ' || x AS label FROM c"});
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 500);
        QVERIFY(q.canFetchMore());
        QCOMPARE(appended.count(), 0);  // the first packet belongs to opened()

        int fetched = 0;
        DB_VERIFY(fetched = q.fetchMore());
        QCOMPARE(fetched, 500);
        QCOMPARE(appended.count(), 1);
        // The signal carries the first and the last new row, both counted from zero and both
        // included: the second packet is rows 500 to 999.
        QCOMPARE(appended.at(0).at(0).value<qsizetype>(), 500);
        QCOMPARE(appended.at(0).at(1).value<qsizetype>(), 999);

        DB_VERIFY(q.fetchAll());
        QCOMPARE(q.recordCount(), 1234);
        QVERIFY(!q.canFetchMore());
        QCOMPARE(q.rows().text(1233, 1), QStringLiteral("row 1234"));
        // fetchAll() had one short packet of 234 rows left to read, which adds one signal to the
        // one from fetchMore().
        QCOMPARE(appended.count(), 2);
    }

    void navigationFetchesPastTheFetchedRows()
    {
        // Seven rows in packets of three make the loop below cross two packet borders, after the
        // third and the sixth row, with no explicit fetch.
        m_connection->options().fetch.rowsetSize = 3;
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 7) SELECT x FROM c"});
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 3);
        QStringList seen;
        // next() has to fetch when it steps past the last row held. If it reported eof there, the
        // list would end at "3".
        DB_VERIFY(for (q.first(); !q.eof(); q.next()) seen.append(q.fieldText(0)));
        QCOMPARE(seen, QStringList({"1", "2", "3", "4", "5", "6", "7"}));
        QCOMPARE(q.recordCount(), 7);
        QCOMPARE(q.currentRow(), 6);  // eof leaves the last row current

        q.close();
        // An empty result opens without error. first() finds nothing, so eof is set at once and
        // there is no current row, shown as -1.
        q.setSql({"SELECT 1 WHERE 0"});
        DB_VERIFY(q.open());
        DB_VERIFY(q.first());
        QVERIFY(q.eof());
        QCOMPARE(q.currentRow(), -1);
    }

    // Reading ahead changes when a packet is read, never which rows a fetch hands over, in what
    // order, or which fetch reports a failure.
    void readingAheadHandsOverTheSameRows()
    {
        // The 20 rows go out as 3 at open, then 3, 3 and 3 by single fetches, then the remaining 8
        // through fetchAll(). Read-ahead is switched off and on again between those fetches.
        m_connection->options().fetch.rowsetSize = 3;
        const QStringList sql{"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20)",
                              "SELECT x, 'v' || x FROM c"};
        Query q;
        q.setConnection(m_connection.get());
        q.setReadAhead(true);
        QSignalSpy appended(&q, &DataSet::rowsAppended);
        q.setSql(sql);
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 3);
        int fetched = 0;
        DB_VERIFY(fetched = q.fetchMore());
        QCOMPARE(fetched, 3);
        // Turned off with a packet already read: that packet is still the next one handed over.
        q.setReadAhead(false);
        // The rows must go on at row 6. Dropping the packet already read would lose rows 6 to 8,
        // because the statement has moved past them; the text comparison further down would show
        // the gap.
        DB_VERIFY(fetched = q.fetchMore());
        QCOMPARE(fetched, 3);
        q.setReadAhead(true);
        DB_VERIFY(q.fetchMore());
        DB_VERIFY(q.fetchAll());
        QCOMPARE(q.recordCount(), 20);
        QVERIFY(!q.canFetchMore());
        for (int row = 0; row < 20; ++row)
            QCOMPARE(q.rows().text(row, 1), QStringLiteral("v%1").arg(row + 1));
        // Holds the first row not yet announced. It starts at 3 because the packet read by open()
        // sends no signal. Each signal must begin exactly there, so neither a gap nor an overlap
        // passes, and it ends at 20, one past the last row.
        qsizetype next = 3;
        for (const QList<QVariant> &signal : appended) {
            QCOMPARE(signal.at(0).value<qsizetype>(), next);
            next = signal.at(1).value<qsizetype>() + 1;
        }
        QCOMPARE(next, 20);

        // A result whose eighth row fails: the packet read ahead holds row 7 and the failure. The
        // fetch that takes it keeps row 7 and reports the failure, as without reading ahead.
        q.close();
        // abs() of the smallest 64-bit integer has no 64-bit result, so SQLite raises an overflow
        // error at row 8. The value is written as a subtraction because the literal
        // 9223372036854775808 doesn't fit an integer and would be read as a real. The failure
        // comes while stepping, so open() and the first fetch still succeed.
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20)",
                  "SELECT CASE WHEN x = 8 THEN abs(-9223372036854775807 - 1) ELSE x END FROM c"});
        DB_VERIFY(q.open());
        DB_VERIFY(q.fetchMore());
        QCOMPARE(q.recordCount(), 6);
        // Rows 1 to 3 came with open() and 4 to 6 with the first fetch. This fetch both adds row 7
        // and throws, so the count grows to 7 although the call fails. After that the result is
        // finished and can't be fetched further.
        DB_VERIFY_FAILS(q.fetchMore(), DbError::Kind::Statement);
        QCOMPARE(q.recordCount(), 7);
        QCOMPARE(q.rows().text(6, 0), QStringLiteral("7"));
        QVERIFY(!q.canFetchMore());

        // Closed with a packet read ahead: the connection goes on as if it had never been read.
        q.close();
        q.setSql(sql);
        DB_VERIFY(q.open());
        DB_VERIFY(q.fetchMore());
        q.close();
        // Another query on the same connection shows that closing left nothing pending. The
        // reopened query must then start again from the first row and reach all 20.
        QCOMPARE(scalar("SELECT 7"), QStringLiteral("7"));
        DB_VERIFY(q.open());
        DB_VERIFY(q.fetchAll());
        QCOMPARE(q.recordCount(), 20);
    }

    // Integers are written by this program, not by the library: the text must be the library's own.
    void integersReadAsTheLibraryWritesThem()
    {
        // Column 0 is the integer as the layer writes it, column 1 the same value turned into text
        // by SQLite, so the two must match character for character. The values include both ends
        // of the 64-bit range and 1 << 53, beyond which a detour through double would start to
        // lose digits.
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"WITH v(x) AS (VALUES (0), (-1), (7), (1000000), (-9223372036854775807 - 1), (9223372036854775807),"
                  " (1 << 53), (-(1 << 40)))",
                  "SELECT x, CAST(x AS TEXT), typeof(x) FROM v"});
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 8);
        for (int row = 0; row < 8; ++row) {
            // Guards the test data: were a value stored as a real, the comparison below would no
            // longer be about integers.
            QCOMPARE(q.rows().text(row, 2), QStringLiteral("integer"));
            QCOMPARE(q.rows().text(row, 0), q.rows().text(row, 1));
        }
        // Row 4 is also checked against a literal. The smallest integer is the usual trap for
        // hand-written conversion, as negating it overflows.
        QCOMPARE(q.rows().text(4, 0), QStringLiteral("-9223372036854775808"));
    }

    void fetchAllModeReadsEverythingAtOpen()
    {
        m_connection->options().fetch.rowsetSize = 10;
        // In this mode the packet size doesn't limit open(): all 95 rows are there although a
        // packet is 10, and no fetch is left to do.
        m_connection->options().fetch.mode = FetchMode::All;
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 95) SELECT x FROM c"});
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 95);
        QVERIFY(!q.canFetchMore());
    }

    // The steps build on one another through table t, so their order matters. After the second
    // UPDATE ids 1 and 2 are named 'y', the later DELETE removes id 3, and the last step works on
    // the two rows that remain.
    void unusualStatementsHaveDefinedOutcomes()
    {
        QCOMPARE(exec("CREATE TABLE t (id INTEGER, name VARCHAR(20))"), QString());
        QCOMPARE(exec("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), QString());

        Query q;
        q.setConnection(m_connection.get());

        // open of a command: it runs, then the open fails and the data set stays closed.
        q.setSql({"UPDATE t SET name = 'x' WHERE id = 1"});
        // The error concerns the missing result, not the command. The UPDATE has taken effect by
        // then, as the following SELECT shows, so a failed open() is no sign that nothing was
        // written.
        DB_VERIFY_FAILS(q.open(), DbError::Kind::Statement);
        QVERIFY(!q.isActive());
        QCOMPARE(scalar("SELECT name FROM t WHERE id = 1"), QStringLiteral("x"));

        // execSQL of a SELECT runs it without fetching; SQLite says nothing changed.
        q.setSql({"SELECT * FROM t"});
        DB_VERIFY(q.execSQL());
        QVERIFY(!q.isActive());
        QCOMPARE(q.rowsAffected(), 0);

        // Several statements: each runs in order; the last one's result is the data set's.
        q.setSql({"UPDATE t SET name = 'y' WHERE id < 3;", "SELECT count(*) FROM t WHERE name = 'y';", "-- done"});
        // The UPDATE touches ids 1 and 2, so the SELECT after it counts 2, which also proves the
        // order. rowsAffected() keeps the UPDATE's 2, the SELECT adding nothing. The trailing
        // comment holds no statement and must not replace the SELECT's result with an empty one.
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("2"));
        QCOMPARE(q.rowsAffected(), 2);
        q.close();

        q.setSql({"UPDATE t SET name = 'z' WHERE id = 1; DELETE FROM t WHERE id = 3"});
        DB_VERIFY(q.execSQL());
        // The count is the sum over the statements of the text, not that of the last one, which
        // would be 1.
        QCOMPARE(q.rowsAffected(), 2);  // one updated, one deleted

        // A failing statement in the middle stops the text there.
        q.setSql({"UPDATE t SET name = 'w'; SELECT * FROM missing_table; UPDATE t SET name = 'never'"});
        // The error is caught as a value here because its message is examined: it has to carry
        // SQLite's text with the name of the missing table.
        const auto failure = dbErrorOf([&] { q.execSQL(); });
        QVERIFY(failure);
        QVERIFY2(failure->message().contains("missing_table"), qPrintable(failure->message()));
        // Both remaining rows read 'w'. The statement before the failure keeps its effect and the
        // one after it never ran, or the names would be 'never'.
        QCOMPARE(scalar("SELECT count(*) FROM t WHERE name = 'w'"), QStringLiteral("2"));
    }

    void markersReachTheEngineUnchanged()
    {
        Query q;
        q.setConnection(m_connection.get());
        // The markers sit inside string literals and inside both kinds of comment. A layer that
        // substituted macros or parameters by plain search would alter the literals or ask for
        // values.
        q.setSql({"SELECT ':x' AS a, '&x' AS b, '!x' AS c, '?' AS d /* :y ? &z !w */ -- :q ?"});
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral(":x"));
        QCOMPARE(q.fieldText(1), QStringLiteral("&x"));
        QCOMPARE(q.fieldText(2), QStringLiteral("!x"));
        QCOMPARE(q.fieldText(3), QStringLiteral("?"));
        q.close();
        // Outside a literal a marker is SQLite's own parameter, unbound, hence NULL: nothing of the
        // layer binds or rewrites it.
        q.setSql({"SELECT :x IS NULL, ? IS NULL"});
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("1"));
        QCOMPARE(q.fieldText(1), QStringLiteral("1"));
    }

    void valuesKeepTheEnginesText()
    {
        Query q;
        q.setConnection(m_connection.get());
        // One value for each storage class, plus text that is easily damaged: characters of two
        // bytes in UTF-8, one outside the 16-bit range, a tab and a CR LF pair. A blob reads as
        // lowercase hex digits, two for each byte.
        q.setSql({"SELECT 0.1 AS f, 12345678901234 AS i, x'00ff10' AS b, NULL AS n, 'Grüße\t😀\r\nx' AS t, 1e300 AS big"});
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("0.1"));
        QCOMPARE(q.fieldText(1), QStringLiteral("12345678901234"));
        QCOMPARE(q.fieldText(2), QStringLiteral("00ff10"));
        QVERIFY(q.isNull(3));
        QCOMPARE(q.fieldText(4), QStringLiteral("Grüße\t😀\r\nx"));
        QCOMPARE(q.fieldText(5), QStringLiteral("1.0e+300"));
        // These columns are expressions, for which SQLite reports no declared type, so the kind
        // can't come from a declaration and has to follow the value.
        QCOMPARE(q.fields().at(0).kind, FieldKind::Float);
        QCOMPARE(q.fields().at(1).kind, FieldKind::Integer);
        QCOMPARE(q.fields().at(2).kind, FieldKind::Binary);
    }

    void realsReadAsTheLibraryWritesThem()
    {
        // A REAL reads as the library's own text where that text reads back as the same double, and
        // as the shortest text that does elsewhere. Checked against the library itself over values
        // on either side of each rule of its text (digits, exponent form, subnormals) and random
        // ones, stored through its own binding so that every double is exact.
        std::vector<double> values{1.0, -1.0, 0.5, 0.1, 0.3, 0.1 + 0.2, 1.0 / 3.0, 100.0, 1369999.63, 1e-4, 9.99e-5, 1e-5,
                                   123456789012345.0, 1234567890123456.0, 999999999999999.0, 1e14, 1e15, 1e16, 1e20,
                                   1.5e300, 1e-300, 2.2250738585072014e-308, 4.9e-324, 1e-310,
                                   1.7976931348623157e308, -0.0, 0.0, std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
        // A fixed seed gives the same sequence on each run, so a failing value can be reproduced.
        QRandomGenerator random(20261218);
        for (int i = 0; i < 3000; ++i) {
            // Taking 64 random bits as a double spreads the values over the whole range of
            // exponents, subnormals included. Infinities and NaN are filtered out: the infinities
            // are already in the list above, and SQLite stores a NaN as NULL, which has no text to
            // compare.
            const quint64 bits = random.generate64();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            if (std::isfinite(value))
                values.push_back(value);
            // Adds decimal-looking values of the kind people store: a signed integer of up to 17
            // digits divided by a power of ten from 0 to 24. Purely random bits seldom give such
            // numbers.
            values.push_back(double(qint64(random.generate64() % 100000000000000000ull) - 50000000000000000ll)
                             / std::pow(10.0, int(random.bounded(25))));
        }
        // sqlite3_open() takes its file name in UTF-8. The values go to a file of their own,
        // written through the C library directly, so that the layer under test has no part in
        // producing the expected text.
        const QByteArray file = m_dir.filePath(QStringLiteral("reals.sdb")).toUtf8();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(file.constData(), &db), SQLITE_OK);
        // The open transaction spans all the inserts; without it SQLite would commit several
        // thousand times, once for each row. The integer key records the position in the list, and
        // ORDER BY i brings the rows back in that order for both readers.
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE r (i INTEGER PRIMARY KEY, x REAL); BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt *insert = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO r VALUES (?1, ?2)", -1, &insert, nullptr), SQLITE_OK);
        QStringList expected;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters are numbered from 1, while the key starts at 0 like the index into the
            // list.
            sqlite3_bind_int64(insert, 1, qint64(i));
            sqlite3_bind_double(insert, 2, values[i]);
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
            // A statement that has been stepped must be reset before new values can be bound to
            // it; otherwise the next bind is refused.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt *read = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT x FROM r ORDER BY i", -1, &read, nullptr), SQLITE_OK);
        while (sqlite3_step(read) == SQLITE_ROW) {
            // The same column is read twice: as the exact double and as the text the library makes
            // of it. The text pointer belongs to SQLite and is valid only until the next step, so
            // the text is copied into the list within the loop.
            const double value = sqlite3_column_double(read, 0);
            const std::string_view text(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)),
                                        std::size_t(sqlite3_column_bytes(read, 0)));
            double back = 0;
            // Decides which rule applies. If the library writes 0.1 + 0.2 as "0.3", that reads
            // back as a different double, so the expected text becomes "0.30000000000000004". A
            // text that does read back stays as it is, even when a shorter one exists. Comparing
            // with == treats 0.0 and -0.0 as equal, so the library's text for zero is kept.
            if (std::from_chars(text.data(), text.data() + text.size(), back).ec == std::errc() && back == value) {
                expected << QString::fromUtf8(text.data(), qsizetype(text.size()));
            } else {
                // The shortest form of a double takes at most 24 characters, such as
                // -2.2250738585072014e-308, so 32 are enough. to_chars() writes no terminating
                // zero, hence the explicit length.
                char shortest[32];
                const auto end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
                expected << QString::fromUtf8(shortest, end - shortest);
            }
        }
        sqlite3_finalize(read);
        sqlite3_close(db);
        // The reading loop ends on an error just as it does at the end of the rows; a short list
        // would otherwise go unnoticed.
        QCOMPARE(expected.size(), qsizetype(values.size()));

        // Replaces the connection made by init(). The direct SQLite handle has been closed by now,
        // so the layer has the file to itself.
        DB_VERIFY(connect(QStringLiteral("reals.sdb")));
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"SELECT x FROM r ORDER BY i"});
        DB_VERIFY(q.open());
        DB_VERIFY(q.fetchAll());
        QCOMPARE(q.recordCount(), expected.size());
        for (qsizetype row = 0; row < expected.size(); ++row) {
            // A plain comparison keeps several thousand rows quick and allows a better message: 17
            // significant digits identify the double exactly, next to both texts.
            if (q.rows().text(row, 0) != expected.at(row))
                QFAIL(qPrintable(QStringLiteral("%1: read %2, the library's %3")
                                     .arg(values[std::size_t(row)], 0, 'g', 17)
                                     .arg(q.rows().text(row, 0), expected.at(row))));
        }
    }

    // Each row gives a declared type and the string limit, then the expected kind and size. The
    // limit is inclusive: 8192 is still Text, 8193 is LongText. The declared size is reported
    // either way, and 0 stands for none.
    void declaredTypesMapToKinds_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("maxStringSize");
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<int>("size");
        QTest::newRow("VARCHAR(30)") << "VARCHAR(30)" << 8192 << FieldKind::Text << 30;
        QTest::newRow("at the limit") << "varchar(8192)" << 8192 << FieldKind::Text << 8192;
        QTest::newRow("over the limit") << "VARCHAR(8193)" << 8192 << FieldKind::LongText << 8193;
        // The same declaration as the first row under a smaller limit: the choice between Text and
        // LongText depends on the option, not on the type name alone.
        QTest::newRow("limit lowered") << "VARCHAR(30)" << 20 << FieldKind::LongText << 30;
        QTest::newRow("NVARCHAR(10)") << "NVARCHAR(10)" << 8192 << FieldKind::Text << 10;
        QTest::newRow("TEXT without size") << "TEXT" << 8192 << FieldKind::LongText << 0;
        QTest::newRow("VARCHAR without size") << "VARCHAR" << 8192 << FieldKind::Text << 0;
        QTest::newRow("INTEGER") << "INTEGER" << 8192 << FieldKind::Integer << 0;
        QTest::newRow("BIGINT") << "BIGINT" << 8192 << FieldKind::Integer << 0;
        // The numbers in brackets are precision and scale, not a length, so the size stays 0.
        QTest::newRow("DECIMAL(10,2)") << "DECIMAL(10,2)" << 8192 << FieldKind::Float << 0;
        QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << 8192 << FieldKind::Float << 0;
        QTest::newRow("BOOLEAN") << "BOOLEAN" << 8192 << FieldKind::Boolean << 0;
        QTest::newRow("DATE") << "DATE" << 8192 << FieldKind::Date << 0;
        QTest::newRow("DATETIME") << "DATETIME" << 8192 << FieldKind::DateTime << 0;
        QTest::newRow("TIMESTAMP") << "TIMESTAMP" << 8192 << FieldKind::DateTime << 0;
        QTest::newRow("TIME") << "TIME" << 8192 << FieldKind::Time << 0;
        QTest::newRow("BLOB") << "BLOB" << 8192 << FieldKind::Binary << 0;
    }
    void declaredTypesMapToKinds()
    {
        QFETCH(QString, declared);
        QFETCH(int, maxStringSize);
        QFETCH(FieldKind, kind);
        QFETCH(int, size);
        // Calls the classifier directly, with no statement involved, so a failure here points at
        // the type rules and not at fetching.
        const sqlite::DeclaredType type = sqlite::classifyDeclaredType(declared, maxStringSize);
        QCOMPARE(type.kind, kind);
        QCOMPARE(type.size, size);
    }

    void formatOptionsShapeFetchedText()
    {
        QCOMPARE(exec("CREATE TABLE s (c10 CHAR(10), v VARCHAR(10), memo TEXT)"), QString());
        // Trailing blanks in a sized column and in an unsized TEXT column, plus an empty string.
        // SQLite doesn't enforce or pad CHAR(10), so the blanks read back are exactly those
        // inserted.
        QCOMPARE(exec("INSERT INTO s VALUES ('ab   ', '', 'long   ')"), QString());
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"SELECT c10, v, memo FROM s"});

        // The two options are tested crosswise, each on while the other is off, so that an effect
        // can't be credited to the wrong one. With strsEmpty2Null off, the empty string must stay
        // distinct from NULL.
        m_connection->options().format.strsTrim = true;
        m_connection->options().format.strsEmpty2Null = false;
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("ab"));
        QVERIFY(!q.isNull(1));
        QCOMPARE(q.fieldText(2), QStringLiteral("long   "));  // long text is never trimmed
        q.close();

        // The query is closed and opened again after the switch because the options act on the
        // text as it is fetched; the SQL itself is unchanged.
        m_connection->options().format.strsTrim = false;
        m_connection->options().format.strsEmpty2Null = true;
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(0), QStringLiteral("ab   "));
        QVERIFY(q.isNull(1));
    }

    void updatePathWritesBackWhereAll()
    {
        QCOMPARE(exec("CREATE TABLE p (id INTEGER, name VARCHAR(20), note VARCHAR(20))"), QString());
        QCOMPARE(exec("INSERT INTO p VALUES (1, 'a', NULL), (2, 'b', 'x'), (2, 'b', 'y')"), QString());
        Query q;
        q.setConnection(m_connection.get());
        q.updateOptions().updateChangedFields = false;  // an update writes every field
        // The order fixes the row numbers used below: row 0 is id 1 with the NULL note, row 1 is
        // note 'x', row 2 is note 'y'.
        q.setSql({"SELECT id, name, note FROM p ORDER BY id, note"});
        DB_VERIFY(q.open());
        QSignalSpy changed(&q, &DataSet::rowChanged);

        // The row holding a NULL is found through IS NULL.
        DB_VERIFY(q.updateRow(0, {1, QStringLiteral("a2"), QVariant()}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(q.rows().text(0, 1), QStringLiteral("a2"));
        QCOMPARE(scalar("SELECT name FROM p WHERE id = 1"), QStringLiteral("a2"));

        // Every original field is named, so the two rows that share id and name stay apart.
        DB_VERIFY(q.updateRow(2, {2, QStringLiteral("b"), QStringLiteral("y2")}));
        QCOMPARE(scalar("SELECT group_concat(note, ',') FROM (SELECT note FROM p WHERE id = 2 ORDER BY note)"),
                 QStringLiteral("x,y2"));

        // The new row goes to the end as row 3. Its name contains a quote, a semicolon and a
        // comment marker; read back unchanged, it shows that the value reached the engine as data
        // and not as SQL.
        DB_VERIFY(q.insertRow({3, QStringLiteral("it's; DROP TABLE p; --"), QVariant()}));
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(scalar("SELECT name FROM p WHERE id = 3"), QStringLiteral("it's; DROP TABLE p; --"));

        // Removing row 1 moves the later rows up, so id 3 is now row 2, the number used in the
        // update below.
        DB_VERIFY(q.deleteRow(1));
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(scalar("SELECT count(*) FROM p WHERE note = 'x'"), QStringLiteral("0"));

        // A row changed behind the data set's back is not found: nothing is written.
        QCOMPARE(exec("UPDATE p SET note = 'other' WHERE id = 3"), QString());
        // The data set still holds NULL for the note, so its WHERE asks for IS NULL while the
        // database says 'other'. Zero rows match, and that has to be an error and not a silent
        // success.
        DB_VERIFY_FAILS(q.updateRow(2, {3, QStringLiteral("changed"), QVariant()}), DbError::Kind::Statement);
        QCOMPARE(scalar("SELECT name FROM p WHERE id = 3"), QStringLiteral("it's; DROP TABLE p; --"));
    }

    // SQLite names the stored column behind aliases and subqueries, so those write to it; what the
    // engine cannot trace to one column, or rows that are not table rows (a join, even of a table
    // with itself, whose columns all trace to that table), are refused.
    void updatePathFollowsTheColumnOrigins_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");  // a part of it; empty: the row is written
        // Each row gives a SELECT and a fragment of the expected refusal. The fragments are in
        // Italian because they are compared with the layer's own messages, so rewording a message
        // there means changing it here.
        QTest::newRow("alias") << "SELECT id AS other FROM p" << "";
        QTest::newRow("self join") << "SELECT a.id FROM p a JOIN p b ON a.id = b.id" << "più copie di una tabella";
        QTest::newRow("subquery") << "SELECT id FROM (SELECT id FROM p)" << "";
        QTest::newRow("view") << "SELECT id FROM pv" << "";
        QTest::newRow("expression") << "SELECT id + 1 FROM p" << "\"id + 1\" è calcolata";
        QTest::newRow("constant beside a column") << "SELECT id, 'x' AS tag FROM p" << "\"tag\" è calcolata";
        QTest::newRow("grouping") << "SELECT id FROM p GROUP BY id" << "GROUP BY";
        QTest::newRow("distinct") << "SELECT DISTINCT id FROM p" << "DISTINCT";
        QTest::newRow("union") << "SELECT id FROM p UNION SELECT id FROM p" << "UNION";
        QTest::newRow("nothing but an expression") << "SELECT 1 AS id" << "\"id\" è calcolata";
    }
    void updatePathFollowsTheColumnOrigins()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QCOMPARE(exec("CREATE TABLE p (id INTEGER)"), QString());
        QCOMPARE(exec("CREATE VIEW pv AS SELECT id FROM p"), QString());
        QCOMPARE(exec("INSERT INTO p VALUES (1)"), QString());
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({sql});
        DB_VERIFY(q.open());
        // The first field gets 42 and further fields a filler, so the number of values always fits
        // the query. A refusal then comes from the origin of the columns and not from a wrong
        // count.
        QList<QVariant> values{42};
        while (values.size() < q.fieldCount())
            values.append(QStringLiteral("x"));
        const auto error = dbErrorOf([&] { q.updateRow(0, values); });
        if (refusal.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            QCOMPARE(scalar("SELECT id FROM p"), QStringLiteral("42"));
            return;
        }
        QVERIFY(error);
        // The kind is Usage, not Statement: the request itself is refused. editRefusal() must give
        // the same text, so a caller can learn the reason without attempting a write, and the
        // stored 1 shows that nothing changed.
        QCOMPARE(error->kind(), DbError::Kind::Usage);
        QVERIFY2(error->message().contains(refusal), qPrintable(error->message()));
        QCOMPARE(q.editRefusal(), error->message());
        QCOMPARE(scalar("SELECT id FROM p"), QStringLiteral("1"));
    }

    // After a post the data set holds the text the database now has, also for values that are not
    // text in the caller's hands.
    void postedRowReadsAsTheDatabaseHoldsIt()
    {
        QCOMPARE(exec("CREATE TABLE v (id INTEGER, at DATETIME, tm TIME, ok BOOLEAN, bytes BLOB)"), QString());
        Query q;
        q.setConnection(m_connection.get());
        q.setSql({"SELECT id, at, tm, ok, bytes FROM v"});
        DB_VERIFY(q.open());
        // The result is empty, so the inserted row becomes row 0. The byte array is given its
        // length because the first byte is zero and would otherwise end it.
        DB_VERIFY(q.insertRow({1, QDateTime(QDate(2024, 2, 29), QTime(13, 45, 56)), QTime(7, 5, 0, 250), true,
                               QByteArray("\x00\xff", 2)}));
        // A time with whole seconds is written without a fraction, one with milliseconds with
        // three digits. The same text is then looked up in the database, so both sides are checked
        // for each column except the id.
        QCOMPARE(q.rows().text(0, 1), QStringLiteral("2024-02-29 13:45:56"));
        QCOMPARE(q.rows().text(0, 2), QStringLiteral("07:05:00.250"));
        QCOMPARE(scalar("SELECT at || ' ' || tm || ' ' || ok || ' ' || hex(bytes) FROM v"),
                 QStringLiteral("2024-02-29 13:45:56 07:05:00.250 1 00FF"));
        // The stored row is what the next post finds the database row by.
        DB_VERIFY(q.updateRow(0, {1, QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("07:05:00.250"), true,
                                  QByteArray("\x00\xff", 2)}));
        QCOMPARE(scalar("SELECT at FROM v"), QStringLiteral("2024-03-01 00:00:00"));
    }

    void readOnlyRuleStopsTheUpdatePath_data()
    {
        QTest::addColumn<bool>("connectionReadOnly");
        QTest::addColumn<bool>("queryReadOnly");
        QTest::addColumn<bool>("transactionReadOnly");
        QTest::addColumn<bool>("refusedByLayer");
        QTest::addColumn<bool>("written");
        // The columns are the three switches, then whether the error is the layer's own ReadOnly
        // kind, then whether the changes arrive. With the transaction switch alone the write still
        // fails, but with another kind of error, so only that row has both results false.
        QTest::newRow("all unchecked") << false << false << false << false << true;
        QTest::newRow("connection update options") << true << false << false << true << false;
        QTest::newRow("query update options") << false << true << false << true << false;
        QTest::newRow("read-only transactions alone") << false << false << true << false << false;
        QTest::newRow("the whole rule") << true << true << true << true << false;
    }
    void readOnlyRuleStopsTheUpdatePath()
    {
        QFETCH(bool, connectionReadOnly);
        QFETCH(bool, queryReadOnly);
        QFETCH(bool, transactionReadOnly);
        QFETCH(bool, refusedByLayer);
        QFETCH(bool, written);
        QCOMPARE(exec("CREATE TABLE r (id INTEGER, name VARCHAR(10))"), QString());
        QCOMPARE(exec("INSERT INTO r VALUES (1, 'one')"), QString());
        m_connection->options().update.readOnly = connectionReadOnly;
        m_connection->options().tx.readOnly = transactionReadOnly;
        Query q;
        q.setConnection(m_connection.get());
        // Set even when false. In the row where just the connection is read-only, a false on the
        // query doesn't lift the connection's rule.
        q.updateOptions().readOnly = queryReadOnly;
        q.setSql({"SELECT id, name FROM r"});
        DB_VERIFY(q.open());

        // All three calls are made before any is judged, and they follow one another: row 0
        // becomes 'uno', 'two' is added, then row 0 is deleted. When they are allowed, 'two' alone
        // remains; when they are refused, 'one' is still there.
        const auto update = dbErrorOf([&] { q.updateRow(0, {1, QStringLiteral("uno")}); });
        const auto insert = dbErrorOf([&] { q.insertRow({2, QStringLiteral("two")}); });
        const auto remove = dbErrorOf([&] { q.deleteRow(0); });
        for (const std::optional<DbError> &error : {update, insert, remove}) {
            QCOMPARE(!error.has_value(), written);
            if (error)
                QCOMPARE(error->kind() == DbError::Kind::ReadOnly, refusedByLayer);
        }
        // Exec is outside the rule: a command still gets through, and the layer's read-only
        // transaction left nothing behind.
        QCOMPARE(exec("UPDATE r SET name = name"), QString());
        QCOMPARE(scalar("SELECT group_concat(name) FROM r"), written ? QStringLiteral("two") : QStringLiteral("one"));
    }

    void metaInfoListsOrdinaryTablesAndTheirFields()
    {
        // The tables listed are ordinary ones, one with a quote in its name. The view, the
        // temporary table, the index and the table SQLite creates for AUTOINCREMENT are there to
        // be left out of the list.
        QCOMPARE(exec("CREATE TABLE clienti (id INTEGER PRIMARY KEY, nome VARCHAR(30) NOT NULL, saldo DECIMAL(10,2) DEFAULT 0,"
             " note TEXT)"), QString());
        QCOMPARE(exec("CREATE TABLE \"a\"\"b\" (x INTEGER)"), QString());
        QCOMPARE(exec("CREATE VIEW v AS SELECT * FROM clienti"), QString());
        QCOMPARE(exec("CREATE TEMP TABLE tmp (x INTEGER)"), QString());
        QCOMPARE(exec("CREATE TABLE ordini (id INTEGER, cliente INTEGER)"), QString());
        QCOMPARE(exec("CREATE INDEX ordini_cliente ON ordini (cliente)"), QString());
        QCOMPARE(exec("CREATE TABLE seq (id INTEGER PRIMARY KEY AUTOINCREMENT)"), QString());  // makes sqlite_sequence

        MetaInfoQuery meta;
        meta.setConnection(m_connection.get());
        meta.setKind(MetaInfoQuery::Kind::TableList);
        DB_VERIFY(meta.open());
        QStringList tables;
        DB_VERIFY(for (meta.first(); !meta.eof(); meta.next()) {
            QCOMPARE(meta.fieldText("SCHEMA_NAME"), QString());
            tables.append(meta.fieldText("TABLE_NAME"));
        });
        // The names come back unquoted and sorted, not in the order of creation.
        QCOMPARE(tables, QStringList({"a\"b", "clienti", "ordini", "seq"}));

        meta.close();
        meta.setKind(MetaInfoQuery::Kind::TableFields);
        // The name is given in capitals on purpose: the lookup ignores case, as SQLite does, and
        // TABLE_NAME reports the spelling stored in the database.
        meta.setCatalogObjectName(QStringLiteral("CLIENTI"));
        DB_VERIFY(meta.open());
        QCOMPARE(meta.recordCount(), 4);
        const auto cell = [&](int row, const char *column) { return meta.rows().text(row, meta.fieldIndex(column)); };
        QCOMPARE(cell(0, "TABLE_NAME"), QStringLiteral("clienti"));
        QCOMPARE(cell(0, "COLUMN_NAME"), QStringLiteral("id"));
        // An INTEGER PRIMARY KEY column is SQLite's own row number. It is filled in when omitted
        // and can't be NULL, so both attributes are reported although the declaration names
        // neither.
        QCOMPARE(cell(0, "COLUMN_ATTRIBUTES"), QStringLiteral("NotNull,PrimaryKey,AutoIncrement"));
        QCOMPARE(cell(1, "COLUMN_DATATYPE"), QStringLiteral("Text"));
        QCOMPARE(cell(1, "COLUMN_LENGTH"), QStringLiteral("30"));
        QCOMPARE(cell(1, "COLUMN_ATTRIBUTES"), QStringLiteral("NotNull"));
        QCOMPARE(cell(2, "COLUMN_TYPENAME"), QStringLiteral("DECIMAL(10,2)"));
        // Precision and scale are taken from the declared DECIMAL(10,2). Positions, checked below,
        // count from 1, so row 3 is column 4.
        QCOMPARE(cell(2, "COLUMN_PRECISION"), QStringLiteral("10"));
        QCOMPARE(cell(2, "COLUMN_SCALE"), QStringLiteral("2"));
        QCOMPARE(cell(2, "COLUMN_ATTRIBUTES"), QStringLiteral("Nullable,Default"));
        QCOMPARE(cell(3, "COLUMN_DATATYPE"), QStringLiteral("LongText"));
        QCOMPARE(cell(3, "COLUMN_POSITION"), QStringLiteral("4"));

        meta.close();
        meta.setCatalogObjectName(QStringLiteral("no_such_table"));
        // An unknown table is an empty result, not an error.
        DB_VERIFY(meta.open());
        QCOMPARE(meta.recordCount(), 0);

        // The catalogue's rows cannot be written back, whatever the options say.
        meta.close();
        meta.setKind(MetaInfoQuery::Kind::TableList);
        DB_VERIFY(meta.open());
        DB_VERIFY_FAILS(meta.deleteRow(0), DbError::Kind::Usage);
        // With the read-only option set, the same call fails with ReadOnly instead of Usage: that
        // rule is checked before the one about the catalogue.
        meta.updateOptions().readOnly = true;
        DB_VERIFY_FAILS(meta.deleteRow(0), DbError::Kind::ReadOnly);
    }

    void countEveryTableCountsWhatItCanAndStopsWhenAsked()
    {
        connect();
        // In name order the walk meets a"b with 2 rows, gone, vuota with none and zeta with 1. The
        // table dropped on the way therefore lies between two that can be counted.
        for (const char *sql : {"CREATE TABLE \"a\"\"b\" (x INTEGER)", "INSERT INTO \"a\"\"b\" VALUES (1), (2)",
                                "CREATE TABLE gone (x INTEGER)", "CREATE TABLE vuota (x INTEGER)",
                                "CREATE TABLE zeta (x INTEGER)", "INSERT INTO zeta VALUES (7)"})
            QCOMPARE(exec(QString::fromLatin1(sql)), QString());
        MetaInfoQuery tables;
        tables.setConnection(m_connection.get());
        tables.setKind(MetaInfoQuery::Kind::TableList);
        // The list is opened before the walk, so "gone" is still in it after being dropped, and
        // counting it fails.
        DB_VERIFY(tables.open());
        Query counter;
        counter.setConnection(m_connection.get());

        QStringList lines;
        // A value the number of counted tables can't reach, so the first walk runs to the end.
        qsizetype stopAt = -1;
        int pauses = 0;
        // The callbacks are given by position: whether to go on, a counted table, a skipped one,
        // and a pause. The counting callback runs SQL on the same connection in the middle of the
        // walk. It drops the table only while it exists, since the second walk passes here again.
        const TableCountSteps steps{
            [&stopAt](qsizetype counted) { return counted != stopAt; },
            [&lines, this](const QString &table, const QString &countText, qint64 count) {
                lines << QStringLiteral("%1=%2/%3").arg(table, countText).arg(count);
                // Another user drops the next table while the walk is under way.
                if (table == QLatin1String("a\"b") && scalar("SELECT count(*) FROM sqlite_master WHERE name = 'gone'") == "1")
                    exec(QStringLiteral("DROP TABLE gone"));
            },
            [&lines](const DbError &error) { lines << QStringLiteral("skipped:%1").arg(int(error.kind())); },
            [&pauses] { ++pauses; },
        };
        TableCountResult result;
        DB_VERIFY(result = countEveryTable(tables, counter, steps));
        // Each line has the count as text and as number. The vanished table is reported as a
        // Statement error and the walk goes on behind it.
        QCOMPARE(lines, QStringList({"a\"b=2/2", QStringLiteral("skipped:%1").arg(int(DbError::Kind::Statement)), "vuota=0/0",
                                     "zeta=1/1"}));
        QCOMPARE(result.counted, 3);
        QCOMPARE(pauses, 3);
        QVERIFY(!result.lostConnection);

        // Asked to stop after two tables counted: the one skipped does not count, the last is never read.
        lines.clear();
        stopAt = 2;
        // The same two queries are used again, so the walk has to start from the first table by
        // itself. Two are counted after vuota, the first callback then returns false, and zeta
        // produces no line.
        DB_VERIFY(result = countEveryTable(tables, counter, steps));
        QCOMPARE(result.counted, 2);
        QCOMPARE(lines, QStringList({"a\"b=2/2", QStringLiteral("skipped:%1").arg(int(DbError::Kind::Statement)), "vuota=0/0"}));
    }

    void aCancelStopsOnlyTheStatementItWasMeantFor()
    {
        // Ten of 100 rows are read at open, so this statement stays unfinished on the connection
        // while the slow one runs. SQLite's interrupt works on a whole connection, which makes
        // this result the one a cancel could hit by mistake.
        m_connection->options().fetch.rowsetSize = 10;
        Query halfRead;
        halfRead.setConnection(m_connection.get());
        halfRead.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) SELECT x FROM c"});
        DB_VERIFY(halfRead.open());
        QVERIFY(halfRead.canFetchMore());

        Query slow;
        slow.setConnection(m_connection.get());
        slow.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000)",
                     "SELECT count(*) FROM c"});
        // The timer runs its function in the connection's thread, so it can fire only if events
        // are handled while open() is waiting. Counting two billion rows takes far longer than 200
        // ms, so the statement is still running when the cancel arrives.
        QTimer::singleShot(200, m_connection.get(), [this] { m_connection->cancelRunning(); });
        DB_VERIFY_FAILS(slow.open(), DbError::Kind::Cancelled);

        // Neither a new statement nor the other open result inherits the cancel.
        QCOMPARE(scalar("SELECT 7"), QStringLiteral("7"));
        // The remaining 90 rows must still arrive. A cancel that ended this statement, or stayed
        // pending until the next step, would make the fetch fail.
        DB_VERIFY(halfRead.fetchAll());
        QCOMPARE(halfRead.recordCount(), 100);
    }

    void quotingDoublesTheQuote()
    {
        QString quoted;
        DB_VERIFY(quoted = m_connection->quoteIdentifier(QStringLiteral("a\"b c")));
        QCOMPARE(quoted, QStringLiteral("\"a\"\"b c\""));
        QCOMPARE(exec("CREATE TABLE \"we\"\"ird name\" (x INTEGER)"), QString());
        // The quoted name is put into real SQL as well, so the engine confirms the rule. The new
        // table is empty, hence "0"; wrong quoting would return an error text instead.
        DB_VERIFY(quoted = m_connection->quoteIdentifier("we\"ird name"));
        QCOMPARE(scalar("SELECT count(*) FROM " + quoted), QStringLiteral("0"));
    }
};

// Provides main() with an application object that needs no display but has an event loop, which
// the timer in the cancel test depends on. The moc output is included below because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
