#include "dal/connection.h"
#include "dal/query.h"
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace dal;

namespace {

// What differs between the kinds that can write rows back: how to reach a database, and how its
// engine words the errors the tests provoke.
struct KindInfo
{
    QString driverId;
    std::function<ParamList()> params;
    QString duplicateKey;   // part of the engine's message for a primary key given twice
    QString notAnInteger;   // part of its message for text written to an integer column; empty: it stores it
    bool reportsOrigins = true;  // false: the driver's origins are not believed, the statement text decides
    // MariaDB names a derived table (FROM (SELECT ...) d) as if it were stored: the write reaches
    // the server, which refuses it.
    bool namesDerivedTables = false;
};

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

ParamList sqliteParams()
{
    ParamList params;
    params.add(QStringLiteral("Database"), scratch().filePath(QStringLiteral("writeback.sdb")));
    params.add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
    params.add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    return params;
}

ParamList firebirdParams()
{
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_writeback.fdb"));
    ParamList params;
    params.add(QStringLiteral("Database"), file);
    params.add(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    params.add(QStringLiteral("Password"), QStringLiteral("masterkey"));
    return params;
}

// An ODBC data source written by the test services, with the server's user where it has one.
std::function<ParamList()> odbcParams(const QString &dsn, const ParamList &server = {})
{
    return [dsn, server] {
        testservers::exportClientEnvironment();
        ParamList params;
        params.add(QStringLiteral("DataSource"), dsn);
        params.add(QStringLiteral("User_Name"), server.value(QStringLiteral("User_Name")));
        params.add(QStringLiteral("Password"), server.value(QStringLiteral("Password")));
        return params;
    };
}

const QMap<QString, KindInfo> &kinds()
{
    static const QMap<QString, KindInfo> table{
        {QStringLiteral("SQLite"),
         {QStringLiteral("SQLite"), sqliteParams, QStringLiteral("UNIQUE constraint failed"), {}}},
        {QStringLiteral("PG"),
         {QStringLiteral("PG"), testservers::postgres, QStringLiteral("duplicate key value"),
          QStringLiteral("invalid input syntax for type integer")}},
        {QStringLiteral("MySQL"),
         {QStringLiteral("MySQL"), testservers::mariadb, QStringLiteral("Duplicate entry"),
          QStringLiteral("Incorrect integer value"), true, true}},
        {QStringLiteral("IB"),
         {QStringLiteral("IB"), firebirdParams, QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"),
          QStringLiteral("conversion error")}},
        {QStringLiteral("ODBC SQLite"),
         {QStringLiteral("ODBC"), odbcParams(testservers::odbcSqliteDsn()), QStringLiteral("UNIQUE constraint failed"), {},
          false}},
        {QStringLiteral("ODBC PG"),
         {QStringLiteral("ODBC"), odbcParams(testservers::odbcPostgresDsn(), testservers::postgres()),
          QStringLiteral("duplicate key value"), QStringLiteral("invalid input syntax for type integer")}},
        {QStringLiteral("ODBC MariaDB"),
         {QStringLiteral("ODBC"), odbcParams(testservers::odbcMariaDbDsn(), testservers::mariadb()),
          QStringLiteral("Duplicate entry"), QStringLiteral("Incorrect integer value"), true, true}},
    };
    return table;
}

void addKindRows()
{
    QTest::addColumn<QString>("kind");
    for (auto it = kinds().cbegin(); it != kinds().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

} // namespace

// The grid's update path on every kind that can write: the result's column origins pick the table
// and the column names, the rows are checked through a second connection, and what the data set
// keeps after a post matches what the database holds.
class TestWriteBack : public QObject
{
    Q_OBJECT

    std::unique_ptr<Connection> m_editor;   // the connection the data set edits through
    std::unique_ptr<Connection> m_witness;  // a second one that reads and changes rows behind its back

    std::unique_ptr<Connection> connectTo(const QString &kind)
    {
        const KindInfo &info = kinds().value(kind);
        auto connection = std::make_unique<Connection>();
        connection->setDriverId(info.driverId);
        connection->params() = info.params();
        if (const auto error = dbErrorOf([&] { connection->setConnected(true); })) {
            QTest::qFail(qPrintable(kind + QStringLiteral(": cannot connect: ") + error->message()), __FILE__, __LINE__);
            return nullptr;
        }
        return connection;
    }

    static QString exec(Connection &c, const QString &sql)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        const auto error = dbErrorOf([&] { q.execSQL(); });
        return error ? error->message() : QString();
    }

    // Every row of a statement, fields joined by '|', NULL as <NULL>.
    static QStringList rowsOf(Connection &c, const QString &sql)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        if (const auto error = dbErrorOf([&] {
                q.open();
                q.fetchAll();
            }))
            return {QStringLiteral("error: ") + error->message()};
        QStringList rows;
        for (qsizetype r = 0; r < q.recordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < q.fieldCount(); ++f)
                fields.append(q.rows().isNull(r, f) ? QStringLiteral("<NULL>") : q.rows().text(r, f));
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    static QStringList rowsIn(const DataSet &d)
    {
        QStringList rows;
        for (qsizetype r = 0; r < d.recordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < d.fieldCount(); ++f)
                fields.append(d.rows().isNull(r, f) ? QStringLiteral("<NULL>") : d.rows().text(r, f));
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    // Fresh tables on both connections: wb_item with a key, wb_twin without one, wb_owner to join.
    bool setUp(const QString &kind)
    {
        m_witness.reset();
        m_editor.reset();
        m_editor = connectTo(kind);
        m_witness = connectTo(kind);
        if (!m_editor || !m_witness)
            return false;
        exec(*m_witness, QStringLiteral("DROP VIEW wb_view"));
        for (const char *table : {"wb_item", "wb_twin", "wb_owner"})
            exec(*m_witness, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        for (const QString &sql : {
                 QStringLiteral("CREATE TABLE wb_item (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), "
                                "note VARCHAR(40), owner_id INTEGER)"),
                 QStringLiteral("CREATE TABLE wb_twin (n INTEGER, label VARCHAR(20))"),
                 QStringLiteral("CREATE TABLE wb_owner (id INTEGER NOT NULL PRIMARY KEY, owner_name VARCHAR(20))"),
                 QStringLiteral("INSERT INTO wb_item (id, name, note, owner_id) VALUES (1, 'one', NULL, 10)"),
                 QStringLiteral("INSERT INTO wb_item (id, name, note, owner_id) VALUES (2, 'two', 'b', 10)"),
                 QStringLiteral("INSERT INTO wb_twin (n, label) VALUES (7, 'same')"),
                 QStringLiteral("INSERT INTO wb_twin (n, label) VALUES (7, 'same')"),
                 QStringLiteral("INSERT INTO wb_owner (id, owner_name) VALUES (10, 'ann')"),
             }) {
            const QString error = exec(*m_witness, sql);
            if (!error.isEmpty()) {
                QTest::qFail(qPrintable(error + QStringLiteral(" in: ") + sql), __FILE__, __LINE__);
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        testservers::exportClientEnvironment();
        QVERIFY(scratch().isValid());
    }
    void cleanup()
    {
        m_witness.reset();
        m_editor.reset();
    }

    // An aliased column is written under its base name; quotes, tabs and non-ASCII text travel as
    // bound values; the data set keeps exactly what was written.
    void editsInsertsAndDeletesRows_data() { addKindRows(); }
    void editsInsertsAndDeletesRows()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({kinds().value(kind).reportsOrigins ? QStringLiteral("SELECT id, name AS label, note FROM wb_item ORDER BY id")
                                                     : QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());

        const QString awkward = QStringLiteral("it's \"x\"\tcafé ☕ Ελλάδα");
        DB_VERIFY(q.updateRow(0, {1, awkward, QStringLiteral("n1")}));  // the original note is NULL
        DB_VERIFY(q.insertRow({3, QStringLiteral("three"), QVariant()}));
        DB_VERIFY(q.deleteRow(1));

        const QStringList expected{QStringLiteral("1|") + awkward + QStringLiteral("|n1"),
                                   QStringLiteral("3|three|<NULL>")};
        QCOMPARE(rowsIn(q), expected);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")), expected);
    }

    // Where-all: a row another connection changed after the fetch is not found, and a table without a
    // key whose rows look alike would have more than one written; both are refused whole.
    void refusesRowsItCannotPinDown_data() { addKindRows(); }
    void refusesRowsItCannotPinDown()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        Query items;
        items.setConnection(m_editor.get());
        items.setSql({QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")});
        DB_VERIFY(items.open());
        QCOMPARE(exec(*m_witness, QStringLiteral("UPDATE wb_item SET name = 'theirs' WHERE id = 2")), QString());
        const auto stale = dbErrorOf([&] { items.updateRow(1, {2, QStringLiteral("mine"), QStringLiteral("b")}); });
        QVERIFY(stale);
        QCOMPARE(stale->kind(), DbError::Kind::Statement);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT name FROM wb_item WHERE id = 2")), QStringList{"theirs"});
        QCOMPARE(rowsIn(items).at(1), QStringLiteral("2|two|b"));
        DB_VERIFY_FAILS(items.deleteRow(1), DbError::Kind::Statement);
        QCOMPARE(items.recordCount(), 2);

        Query twins;
        twins.setConnection(m_editor.get());
        twins.setSql({QStringLiteral("SELECT n, label FROM wb_twin")});
        DB_VERIFY(twins.open());
        const auto both = dbErrorOf([&] { twins.updateRow(0, {8, QStringLiteral("changed")}); });
        QVERIFY(both);
        QVERIFY2(both->message().contains(QLatin1String("2 righe")), qPrintable(both->message()));
        DB_VERIFY_FAILS(twins.deleteRow(0), DbError::Kind::Statement);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT n, label FROM wb_twin")),
                 (QStringList{"7|same", "7|same"}));
        QCOMPARE(rowsIn(twins), (QStringList{"7|same", "7|same"}));
    }

    // The database's own refusals come back with its message, and the data set keeps the row it had.
    void passesOnTheDatabasesRefusal_data() { addKindRows(); }
    void passesOnTheDatabasesRefusal()
    {
        QFETCH(QString, kind);
        const KindInfo &info = kinds().value(kind);
        QVERIFY(setUp(kind));
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")});
        DB_VERIFY(q.open());

        const auto duplicate = dbErrorOf([&] { q.updateRow(1, {1, QStringLiteral("two")}); });
        QVERIFY(duplicate);
        QCOMPARE(duplicate->kind(), DbError::Kind::Statement);
        QVERIFY2(duplicate->message().contains(info.duplicateKey, Qt::CaseInsensitive), qPrintable(duplicate->message()));
        DB_VERIFY_FAILS(q.insertRow({2, QStringLiteral("again")}), DbError::Kind::Statement);

        if (!info.notAnInteger.isEmpty()) {
            const auto notANumber = dbErrorOf([&] { q.updateRow(0, {QStringLiteral("abc"), QStringLiteral("one")}); });
            QVERIFY(notANumber);
            QVERIFY2(notANumber->message().contains(info.notAnInteger, Qt::CaseInsensitive),
                     qPrintable(notANumber->message()));
        }
        QCOMPARE(rowsIn(q), (QStringList{"1|one", "2|two"}));
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")),
                 (QStringList{"1|one", "2|two"}));
        // The connection is still usable for the next post.
        DB_VERIFY(q.updateRow(1, {2, QStringLiteral("deux")}));
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT name FROM wb_item WHERE id = 2")), QStringList{"deux"});
    }

    // A result that mixes tables, or computes a column, says why it cannot be edited, and no path
    // writes it.
    void refusesResultsThatAreNotOneTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("reasonNames");
        for (auto it = kinds().cbegin(); it != kinds().cend(); ++it) {
            const QByteArray k = it.key().toLatin1();
            QTest::newRow(k + " join")
                << it.key() << QStringLiteral("SELECT i.id, i.name, o.owner_name FROM wb_item i JOIN wb_owner o ON o.id = i.owner_id")
                << QStringList{"wb_item", "wb_owner"};
            QTest::newRow(k + " computed")
                << it.key() << QStringLiteral("SELECT id, name, id + 1 AS next_id FROM wb_item")
                << QStringList{"next_id"};
            QTest::newRow(k + " aggregate")
                << it.key() << QStringLiteral("SELECT owner_id, COUNT(*) AS items FROM wb_item GROUP BY owner_id")
                << QStringList{"items"};
        }
    }
    void refusesResultsThatAreNotOneTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        QFETCH(QStringList, reasonNames);
        QVERIFY(setUp(kind));
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({sql});
        DB_VERIFY(q.open());
        const QString reason = q.editRefusal();
        if (!kinds().value(kind).reportsOrigins)
            reasonNames = QStringList{QStringLiteral("Impossibile scrivere")};
        for (const QString &name : std::as_const(reasonNames))
            QVERIFY2(reason.contains(name, Qt::CaseInsensitive), qPrintable(reason));
        QList<QVariant> values;
        for (int f = 0; f < q.fieldCount(); ++f)
            values.append(QVariant(f + 100));
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { q.updateRow(0, values); }, [&] { q.insertRow(values); }, [&] { q.deleteRow(0); }}) {
            const auto error = dbErrorOf(write);
            QVERIFY(error);
            QCOMPARE(error->kind(), DbError::Kind::Usage);
            QCOMPARE(error->message(), reason);
        }
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")),
                 (QStringList{"1|one", "2|two"}));
    }

    // A view or a derived table over one table leads the write to the rows underneath; a name that
    // needs quoting is quoted by the engine's rules.
    void writesThroughViewsDerivedTablesAndOddNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("setup");  // run after the common tables exist
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("check");      // reads back row 1 of the table underneath
        for (auto it = kinds().cbegin(); it != kinds().cend(); ++it) {
            if (!it.value().reportsOrigins)
                continue;
            const QByteArray k = it.key().toLatin1();
            const bool backticks = it.key().contains(QLatin1String("MariaDB")) || it.key() == QLatin1String("MySQL");
            const auto quoted = [backticks](const char *name) {
                return backticks ? QStringLiteral("`%1`").arg(QLatin1String(name))
                                 : QStringLiteral("\"%1\"").arg(QLatin1String(name));
            };
            const QString odd = quoted("Wb Odd");
            const QString longName = quoted("Nome Lungo");
            QTest::newRow(k + " view") << it.key()
                                       << QStringList{"CREATE VIEW wb_view AS SELECT id, name FROM wb_item"}
                                       << QStringLiteral("SELECT id, name FROM wb_view")
                                       << QStringLiteral("SELECT id, name FROM wb_item WHERE id = 1");
            QTest::newRow(k + " derived table")
                << it.key() << QStringList{} << QStringLiteral("SELECT d.id, d.name FROM (SELECT id, name FROM wb_item) d")
                << QStringLiteral("SELECT id, name FROM wb_item WHERE id = 1");
            QTest::newRow(k + " odd names")
                << it.key()
                << QStringList{QStringLiteral("DROP TABLE %1").arg(odd),
                               QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, %2 VARCHAR(20))").arg(odd, longName),
                               QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(odd)}
                << QStringLiteral("SELECT id, %1 AS n FROM %2").arg(longName, odd)
                << QStringLiteral("SELECT id, %1 FROM %2 WHERE id = 1").arg(longName, odd);
        }
    }
    void writesThroughViewsDerivedTablesAndOddNames()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, setup);
        QFETCH(QString, sql);
        QFETCH(QString, check);
        QVERIFY(setUp(kind));
        for (const QString &statement : std::as_const(setup)) {
            const QString error = exec(*m_witness, statement);
            if (!statement.startsWith(QLatin1String("DROP")))
                QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        Query q;
        q.setConnection(m_editor.get());
        q.setSql({sql});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());
        if (kinds().value(kind).namesDerivedTables && sql.contains(QLatin1String("(SELECT"))) {
            DB_VERIFY_FAILS(q.updateRow(0, {1, QStringLiteral("uno")}), DbError::Kind::Statement);
            QCOMPARE(rowsOf(*m_witness, check), QStringList{"1|one"});
            return;
        }
        DB_VERIFY(q.updateRow(0, {1, QStringLiteral("uno")}));
        QCOMPARE(rowsOf(*m_witness, check), QStringList{"1|uno"});
    }

    // PostgreSQL describes columns by oid: the names are looked up by a write, or by a refusal that
    // wants to name the tables once the result has arrived whole, never by an Open.
    void postgresNamesOriginsOnlyWhenNeeded()
    {
        QVERIFY(setUp(QStringLiteral("PG")));
        Query items;
        items.setConnection(m_editor.get());
        items.setSql({QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")});
        DB_VERIFY(items.open());
        QVERIFY(items.fields().at(1).origin.tableOid != 0);
        QCOMPARE(items.editRefusal(), QString());
        QCOMPARE(items.fields().at(1).origin.table, QString());
        DB_VERIFY(items.updateRow(0, {1, QStringLiteral("uno")}));
        QCOMPARE(items.fields().at(1).origin.schema, QStringLiteral("public"));
        QCOMPARE(items.fields().at(1).origin.table, QStringLiteral("wb_item"));
        QCOMPARE(items.fields().at(1).origin.column, QStringLiteral("name"));

        Query joined;
        joined.setConnection(m_editor.get());
        joined.setSql({QStringLiteral("SELECT i.id, o.owner_name FROM wb_item i JOIN wb_owner o ON o.id = i.owner_id "
                                      "CROSS JOIN generate_series(1, 1000) g")});
        DB_VERIFY(joined.open());
        QVERIFY(joined.canFetchMore());
        const QString whileStreaming = joined.editRefusal();
        QVERIFY2(whileStreaming.contains(QStringLiteral("più tabelle")), qPrintable(whileStreaming));
        QVERIFY(joined.canFetchMore());
        DB_VERIFY(joined.fetchAll());
        const QString named = joined.editRefusal();
        QVERIFY2(named.contains(QLatin1String("wb_item")) && named.contains(QLatin1String("wb_owner")), qPrintable(named));
    }

    // With the connection read-only, every path is refused before anything reaches the database.
    void readOnlyConnectionRefusesEveryPath_data() { addKindRows(); }
    void readOnlyConnectionRefusesEveryPath()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        m_editor->options().update.readOnly = true;
        m_editor->options().tx.readOnly = true;
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")});
        DB_VERIFY(q.open());
        QVERIFY(!q.editRefusal().isEmpty());
        DB_VERIFY_FAILS(q.updateRow(0, {1, QStringLiteral("uno")}), DbError::Kind::ReadOnly);
        DB_VERIFY_FAILS(q.insertRow({3, QStringLiteral("three")}), DbError::Kind::ReadOnly);
        DB_VERIFY_FAILS(q.deleteRow(0), DbError::Kind::ReadOnly);
        QCOMPARE(rowsIn(q), (QStringList{"1|one", "2|two"}));
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")),
                 (QStringList{"1|one", "2|two"}));
    }
};

QTEST_GUILESS_MAIN(TestWriteBack)
#include "tst_writeback.moc"
