#include "dal/backend.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "dal/updatesql.h"
#include "dal/worker.h"
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

using namespace dal;

// A randomized differential test of the grid's write path. Each kind gets generated tables full of
// values that fool a WHERE clause (floats, long decimals, trailing blanks, case and accent variants,
// fractional timestamps, NULLs, BLOBs, duplicate rows, with and without a key), then generated
// updates, inserts and deletes made the way the grid makes them, now and then with a second
// connection changing or deleting the row behind the grid's back. After every operation that second
// connection reads the whole table, exactly as stored, and compares it with the one answer a simple
// model allows: exactly the row shown changed as typed, or nothing changed and the layer refused.
//
// QUILLON_WRITEDIFF_SEED and QUILLON_WRITEDIFF_OPS choose the run (bench/writediff.sh sets them);
// a failure names the seed and the operation number, which replay it. QUILLON_WRITEDIFF_TRACE=1
// prints every operation and its outcome; QUILLON_WRITEDIFF_KEEP_GOING=1 goes on after a failure
// with a new table.

namespace {

constexpr quint32 defaultSeed = 20261216;
constexpr int defaultOperations = 300;

enum class Engine { SQLite, Postgres, MariaDb, Firebird };
enum class Shape { Real32, Real64, Decimal, Char, Varchar, Timestamp, Blob };

// A fault of the write path still open on a kind: the failures it explains (the model's verdict, and
// part of the layer's message, "none" when it reported success) are expected, shown with the reason;
// any other failure still fails the test.
struct OpenFault
{
    QString reason;
    QString verdict;
    QString message;
};

struct Kind
{
    QString tag;
    Engine engine;                              // the engine behind the driver: DDL and exact reading
    QString driverId;                           // what the grid's connection uses
    std::function<ParamList()> editorParams;
    std::function<ParamList()> witnessParams;   // a native connection to the same database
    QString tableOptions;                       // after CREATE TABLE (...)
    // Shapes whose values are compared through a text that stands for several stored values: rows
    // alike in them are not known to be exact twins, and a write may be refused. Exact twins in
    // every other shape are written one at a time (rowid, ctid, RDB$DB_KEY, LIMIT 1), never refused.
    QList<Shape> looseShapes;
    QList<OpenFault> openFaults = {};
};

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

ParamList sqliteFile(const QString &file)
{
    ParamList params;
    params.add(QStringLiteral("Database"), file);
    params.add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
    return params;
}

ParamList firebirdParams()
{
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_difftest.fdb"));
    ParamList params;
    params.add(QStringLiteral("Database"), file);
    params.add(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    params.add(QStringLiteral("Password"), QStringLiteral("masterkey"));
    return params;
}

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

const QList<Kind> &kinds()
{
    const auto nativeSqlite = [] { return sqliteFile(scratch().filePath(QStringLiteral("difftest.sdb"))); };
    // The file behind the ODBC SQLite data source (scripts/odbc-sources.sh).
    const auto odbcSqliteFile = [] {
        return sqliteFile(testservers::servicesDir() + QStringLiteral("/odbc/sqlite/quillon.sqlite"));
    };
    const QString innodb = QStringLiteral(" ENGINE=InnoDB");
    const QString myisam = QStringLiteral(" ENGINE=MyISAM");
    // The open faults are written out, with replays, in the team's findings of this test.
    // sqliteodbc reads and compares a REAL through fifteen digits, a MariaDB server a FLOAT through six;
    // psqlodbc hands a real over as a double, not as the server's text of it.
    const QList<Shape> floats{Shape::Real32, Shape::Real64, Shape::Decimal};
    const QList<Shape> single{Shape::Real32};
    const OpenFault untouchedRewritten{QStringLiteral("every field is written, an untouched one from the text shown: a "
                                                      "MariaDB FLOAT from 6 digits (16777216 -> 16777200)"),
                                       QStringLiteral("reported success, but the table does not hold exactly the one "
                                                      "row changed"),
                                       QStringLiteral("none")};
    static const QList<Kind> table{
        {QStringLiteral("SQLite"), Engine::SQLite, QStringLiteral("SQLite"), nativeSqlite, nativeSqlite, {}, {}},
        {QStringLiteral("PG"), Engine::Postgres, QStringLiteral("PG"), testservers::postgres, testservers::postgres, {},
         {}},
        {QStringLiteral("MariaDB InnoDB"), Engine::MariaDb, QStringLiteral("MySQL"), testservers::mariadb,
         testservers::mariadb, innodb, single, {untouchedRewritten}},
        {QStringLiteral("MariaDB MyISAM"), Engine::MariaDb, QStringLiteral("MySQL"), testservers::mariadb,
         testservers::mariadb, myisam, single, {untouchedRewritten}},
        {QStringLiteral("Firebird"), Engine::Firebird, QStringLiteral("IB"), firebirdParams, firebirdParams, {}, {}},
        {QStringLiteral("ODBC SQLite"), Engine::SQLite, QStringLiteral("ODBC"), odbcParams(testservers::odbcSqliteDsn()),
         odbcSqliteFile, {}, floats},
        {QStringLiteral("ODBC PG"), Engine::Postgres, QStringLiteral("ODBC"),
         odbcParams(testservers::odbcPostgresDsn(), testservers::postgres()), testservers::postgres, {}, single},
        {QStringLiteral("ODBC MariaDB InnoDB"), Engine::MariaDb, QStringLiteral("ODBC"),
         odbcParams(testservers::odbcMariaDbDsn(), testservers::mariadb()), testservers::mariadb, innodb, single,
         {untouchedRewritten}},
        {QStringLiteral("ODBC MariaDB MyISAM"), Engine::MariaDb, QStringLiteral("ODBC"),
         odbcParams(testservers::odbcMariaDbDsn(), testservers::mariadb()), testservers::mariadb, myisam, single,
         {untouchedRewritten}},
    };
    return table;
}

QString columnType(Engine engine, Shape shape)
{
    switch (shape) {
    case Shape::Real32:
        return engine == Engine::MariaDb ? QStringLiteral("FLOAT") : QStringLiteral("REAL");
    case Shape::Real64:
        return engine == Engine::MariaDb ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
    case Shape::Decimal:
        return engine == Engine::Firebird ? QStringLiteral("NUMERIC(18,9)") : QStringLiteral("NUMERIC(30,10)");
    case Shape::Char:
        return QStringLiteral("CHAR(8)");
    case Shape::Varchar:
        return QStringLiteral("VARCHAR(12)");
    case Shape::Timestamp:
        return engine == Engine::MariaDb ? QStringLiteral("DATETIME(6)") : QStringLiteral("TIMESTAMP");
    case Shape::Blob:
        switch (engine) {
        case Engine::Postgres:
            return QStringLiteral("BYTEA");
        case Engine::Firebird:
            return QStringLiteral("BLOB SUB_TYPE 0");
        default:
            return QStringLiteral("BLOB");
        }
    }
    return {};
}

// The value as the engine stores it, as text that tells apart every two values it can tell apart:
// floats to the last bit, trailing blanks and case kept, fractions of a second whole.
QString exactExpression(Engine engine, Shape shape, const QString &column)
{
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE quote(%1) END").arg(column);
    case Engine::Postgres:
        return shape == Shape::Blob ? QStringLiteral("encode(%1, 'hex')").arg(column) : column + QStringLiteral("::text");
    case Engine::MariaDb:
        if (shape == Shape::Blob)
            return QStringLiteral("HEX(%1)").arg(column);
        if (shape == Shape::Real32)
            return QStringLiteral("CONCAT('', CAST(%1 AS DOUBLE))").arg(column);
        return QStringLiteral("CONCAT('', %1)").arg(column);
    case Engine::Firebird:
        if (shape == Shape::Real32 || shape == Shape::Real64) {
            // Firebird prints 16 digits; what those leave out comes after the bar.
            const QString d = QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(column);
            const QString printed = QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(d);
            return QStringLiteral("%1 || '|' || CAST(%2 - CAST(%1 AS DOUBLE PRECISION) AS VARCHAR(40))").arg(printed, d);
        }
        if (shape == Shape::Blob)
            return column;  // read by the layer as hexadecimal text
        return QStringLiteral("CAST(%1 AS VARCHAR(60))").arg(column);
    }
    return column;
}

// Values that fool a WHERE: neighbours that print alike, blanks, case and accents, fractions.
// Every value fits every engine's column of that shape.
QStringList valuePool(Shape shape)
{
    switch (shape) {
    case Shape::Real32:
        return {"0.1", "0.3", "0.30000001", "1.1", "2.5", "16777217", "-0.375"};
    case Shape::Real64:
        return {"0.30000000000000004", "0.3", "0.1", "0.33333333333333331", "1e-7", "123456.789", "-2.5", "1024.125"};
    case Shape::Decimal:
        return {"123456789.123456789", "123456789.123456788", "0.1", "-0.000000001", "100", "0"};
    case Shape::Char:
    case Shape::Varchar:
        return {"abc", "abc  ", "ABC", "Abc", "\u00e0bc", "", " abc", "a'b"};
    case Shape::Timestamp:
        return {"2024-02-29 13:45:56", "2024-02-29 13:45:56.5", "2024-02-29 13:45:56.5001", "2024-02-29 13:45:56.0001",
                "1999-12-31 23:59:59.9999"};
    case Shape::Blob:
        return {"00ff10", "00ff11", "00", "ff"};
    }
    return {};
}

using Cell = std::optional<QString>;  // text as typed or generated; nothing for NULL
using Content = QStringList;          // one row as exactExpression reads it
const QString nullMark = QStringLiteral("<NULL>");

struct TableShape
{
    bool hasKey = false;
    QList<Shape> columns;  // c1, c2, ...

    int fieldCount() const { return int(columns.size()) + (hasKey ? 1 : 0); }
    int firstValueField() const { return hasKey ? 1 : 0; }
    QStringList names() const
    {
        QStringList list;
        if (hasKey)
            list << QStringLiteral("k");
        for (int c = 1; c <= columns.size(); ++c)
            list << QStringLiteral("c%1").arg(c);
        return list;
    }
    std::optional<Shape> shapeOf(int field) const
    {
        if (hasKey && field == 0)
            return std::nullopt;
        return columns.at(field - firstValueField());
    }
    QString describe(Engine engine) const
    {
        QStringList parts;
        const QStringList n = names();
        for (int f = 0; f < fieldCount(); ++f) {
            const auto shape = shapeOf(f);
            parts << n.at(f) + QLatin1Char(' ') + (shape ? columnType(engine, *shape) : QStringLiteral("INTEGER NOT NULL PRIMARY KEY"));
        }
        return parts.join(QStringLiteral(", "));
    }
};

QVariant witnessBound(const std::optional<Shape> &shape, const Cell &cell)
{
    if (!cell)
        return QVariant();
    if (!shape)
        return cell->toLongLong();
    if (*shape == Shape::Blob)
        return QByteArray::fromHex(cell->toLatin1());
    return *cell;
}

QString describeCell(const Cell &cell)
{
    return cell ? QLatin1Char('\'') + *cell + QLatin1Char('\'') : QStringLiteral("NULL");
}

QString describeRows(const QList<Content> &rows)
{
    QStringList lines;
    for (const Content &row : rows)
        lines << QStringLiteral("    (") + row.join(QStringLiteral(", ")) + QLatin1Char(')');
    return lines.join(QLatin1Char('\n'));
}

QList<Content> sorted(QList<Content> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Content &a, const Content &b) {
        return a.join(QChar(0x1f)) < b.join(QChar(0x1f));
    });
    return rows;
}

// What the model allows after one operation: the table as it must be, and whether the layer may,
// must or must not refuse.
enum class Answer { MustWrite, MustRefuse, MayRefuse };

// One kind's run: the connections, the table of the moment, the grid's rows and what each holds.
class Run
{
public:
    Run(const Kind &kind, quint32 seed)
        : m_kind(kind)
        , m_seed(seed)
        , m_random(seed ^ (quint32(qChecksum(kind.tag.toUtf8())) << 16))
    {
    }

    // The operations that broke the model, described so they can be replayed; empty when all held.
    // keepGoing: after a failure the run goes on with a new table, to see more than the first.
    QStringList run(int operations, bool keepGoing)
    {
        QStringList failures;
        for (m_operation = 1; m_operation <= operations; ++m_operation) {
            if (!m_failure.isEmpty()) {
                failures << m_failure;
                m_failure.clear();
                if (!keepGoing)
                    break;
                qWarning().noquote() << failures.last();
                m_opsLeftOnTable = 0;
            }
            if (!m_query || m_opsLeftOnTable <= 0)
                newTable();
            else if (m_reopen || m_random.bounded(10) == 0)
                reopen();
            if (!m_failure.isEmpty())
                continue;
            const int pick = m_random.bounded(100);
            if (m_grid.isEmpty() || (pick >= 55 && pick < 75))
                insert();
            else if (pick < 55)
                update();
            else
                remove();
            --m_opsLeftOnTable;
        }
        if (!m_failure.isEmpty())
            failures << m_failure;
        m_query.reset();
        m_editor.reset();
        if (failures.isEmpty() && (m_witness = connect(m_kind.witnessParams(), true))) {
            exec(*m_witness, QStringLiteral("DROP TABLE ") + m_table);
            exec(*m_witness, QStringLiteral("DROP TABLE ") + m_probe);
        }
        return failures;
    }

private:
    std::unique_ptr<Connection> connect(const ParamList &params, bool witness)
    {
        auto connection = std::make_unique<Connection>();
        connection->setDriverId(witness ? nativeDriver() : m_kind.driverId);
        connection->params() = params;
        if (witness) {
            // The witness reads values whole: trailing blanks are part of them.
            connection->options().format.strsTrim = false;
            connection->options().format.strsEmpty2Null = false;
        } else {
            // What the window's Connect sets.
            ConnectionOptions &options = connection->options();
            options.resource.autoReconnect = true;
            options.format.strsEmpty2Null = false;
            options.format.strsTrim = true;
            options.format.maxStringSize = 8192;
            options.update.checkRequired = false;
            options.update.checkReadOnly = false;
        }
        if (const auto error = dbErrorOf([&] { connection->setConnected(true); })) {
            fail(QStringLiteral("cannot connect (%1): %2").arg(witness ? QStringLiteral("witness") : QStringLiteral("editor"), error->message()));
            return nullptr;
        }
        if (witness && m_kind.engine == Engine::MariaDb)
            exec(*connection, QStringLiteral("SET SESSION lock_wait_timeout = 20, innodb_lock_wait_timeout = 20"));
        if (witness && m_kind.engine == Engine::Postgres)
            exec(*connection, QStringLiteral("SET lock_timeout = '20s'"));
        return connection;
    }

    QString nativeDriver() const
    {
        switch (m_kind.engine) {
        case Engine::SQLite:
            return QStringLiteral("SQLite");
        case Engine::Postgres:
            return QStringLiteral("PG");
        case Engine::MariaDb:
            return QStringLiteral("MySQL");
        case Engine::Firebird:
            return QStringLiteral("IB");
        }
        return {};
    }

    static QString exec(Connection &c, const QString &sql)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        const auto error = dbErrorOf([&] { q.execSQL(); });
        return error ? error->message() : QString();
    }

    // A statement with bound values on the witness; the rows it touched, or the error.
    std::variant<qint64, QString> execBound(const QString &sql, const QList<QVariant> &values)
    {
        JobResult result;
        const auto error = dbErrorOf([&] {
            result = m_witness->run(
                [sql, values](Session &session, JobResult &r) { r.rowsAffected = session.backend().executeBound(sql, values); },
                ExecutionMode::Blocking, false);
        });
        if (error)
            return error->message();
        return result.rowsAffected;
    }

    QString selectList() const
    {
        return m_shape.names().join(QStringLiteral(", "));
    }

    QString exactSelect(const QString &table) const
    {
        QStringList expressions;
        const QStringList names = m_shape.names();
        for (int f = 0; f < m_shape.fieldCount(); ++f) {
            const auto shape = m_shape.shapeOf(f);
            expressions << (shape ? exactExpression(m_kind.engine, *shape, names.at(f)) : names.at(f));
        }
        return QStringLiteral("SELECT %1 FROM %2%3")
            .arg(expressions.join(QStringLiteral(", ")), table, m_shape.hasKey ? QStringLiteral(" ORDER BY k") : QString());
    }

    std::optional<QList<Content>> readExact(const QString &table)
    {
        Query q;
        q.setConnection(m_witness.get());
        q.setSql({exactSelect(table)});
        if (const auto error = dbErrorOf([&] {
                q.open();
                q.fetchAll();
            })) {
            fail(QStringLiteral("the witness cannot read %1: %2").arg(table, error->message()));
            return std::nullopt;
        }
        QList<Content> rows;
        for (qsizetype r = 0; r < q.recordCount(); ++r) {
            Content row;
            for (int f = 0; f < q.fieldCount(); ++f)
                row << (q.rows().isNull(r, f) ? nullMark : q.rows().text(r, f));
            rows << row;
        }
        return rows;
    }

    // How the engine stores these typed cells: written to a scratch table of the same shape by the
    // witness, then read back exactly.
    std::optional<Content> stored(const QList<Cell> &cells)
    {
        if (!check(exec(*m_witness, QStringLiteral("DELETE FROM ") + m_probe), "clearing the probe"))
            return std::nullopt;
        QList<QVariant> values;
        QStringList marks;
        for (int f = 0; f < m_shape.fieldCount(); ++f) {
            values << witnessBound(m_shape.shapeOf(f), cells.at(f));
            marks << QStringLiteral("?");
        }
        const auto inserted = execBound(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_probe, selectList(), marks.join(QStringLiteral(", "))),
            values);
        if (const QString *error = std::get_if<QString>(&inserted)) {
            fail(QStringLiteral("the probe refuses %1: %2").arg(describeCells(cells), *error));
            return std::nullopt;
        }
        const auto rows = readExact(m_probe);
        if (!rows || rows->size() != 1)
            return std::nullopt;
        return rows->first();
    }

    QString describeCells(const QList<Cell> &cells) const
    {
        QStringList parts;
        for (const Cell &cell : cells)
            parts << describeCell(cell);
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    bool check(const QString &error, const char *what)
    {
        if (!error.isEmpty())
            fail(QStringLiteral("%1: %2").arg(QLatin1String(what), error));
        return error.isEmpty();
    }

    void fail(const QString &what)
    {
        if (!m_failure.isEmpty())
            return;
        m_failure = QStringLiteral("%1, seed %2, operation %3: %4\n  table %5 (%6)%7")
                        .arg(m_kind.tag)
                        .arg(m_seed)
                        .arg(m_operation)
                        .arg(what, m_table, m_shape.describe(m_kind.engine), m_kind.tableOptions);
    }

    Cell randomCell(Shape shape, int nullPercent)
    {
        if (int(m_random.bounded(100)) < nullPercent)
            return std::nullopt;
        const QStringList pool = valuePool(shape);
        return pool.at(m_random.bounded(int(pool.size())));
    }

    QList<Cell> randomRow()
    {
        QList<Cell> cells;
        if (m_shape.hasKey)
            cells << QString::number(m_nextKey++);
        for (Shape shape : std::as_const(m_shape.columns))
            cells << randomCell(shape, 15);
        return cells;
    }

    void newTable()
    {
        m_query.reset();
        // No attachment may hold the table being dropped (Firebird keeps it in use while a
        // statement that read it is still prepared): the grid's goes, the witness's is renewed.
        m_editor.reset();
        m_witness = connect(m_kind.witnessParams(), true);
        if (!m_witness)
            return;
        m_shape = {};
        m_shape.hasKey = m_random.bounded(100) < 35;
        const int columns = 2 + m_random.bounded(4);
        for (int c = 0; c < columns; ++c)
            m_shape.columns << Shape(m_random.bounded(7));
        m_opsLeftOnTable = 6 + m_random.bounded(10);
        m_nextKey = 1;

        // A new name for every table: Firebird can refuse to drop the last one for a while ("object in
        // use") even once every attachment of ours that read it is gone.
        for (const QString &table : {m_table, m_probe})
            exec(*m_witness, QStringLiteral("DROP TABLE %1").arg(table));
        ++m_round;
        m_table = QStringLiteral("difftest_t%1").arg(m_round);
        m_probe = QStringLiteral("difftest_p%1").arg(m_round);
        for (const QString &table : {m_table, m_probe})
            exec(*m_witness, QStringLiteral("DROP TABLE %1").arg(table));
        if (!check(exec(*m_witness, QStringLiteral("CREATE TABLE %1 (%2)%3").arg(m_table, m_shape.describe(m_kind.engine), m_kind.tableOptions)),
                   "creating the table"))
            return;
        TableShape probe = m_shape;
        QString probeColumns = probe.describe(m_kind.engine).replace(QStringLiteral(" NOT NULL PRIMARY KEY"), QString());
        if (!check(exec(*m_witness, QStringLiteral("CREATE TABLE %1 (%2)%3").arg(m_probe, probeColumns, m_kind.tableOptions)),
                   "creating the probe"))
            return;

        // Rows alike on purpose: a copy of an earlier row, or a copy with one value swapped for a
        // neighbour from the same pool.
        QList<QList<Cell>> rows;
        const int count = 3 + m_random.bounded(6);
        for (int r = 0; r < count; ++r) {
            QList<Cell> row = randomRow();
            if (!rows.isEmpty() && m_random.bounded(100) < 45) {
                row = rows.at(m_random.bounded(int(rows.size())));
                if (m_shape.hasKey)
                    row[0] = QString::number(m_nextKey++);
                if (m_shape.hasKey || m_random.bounded(100) < 50) {
                    const int column = m_random.bounded(int(m_shape.columns.size()));
                    row[m_shape.firstValueField() + column] = randomCell(m_shape.columns.at(column), 10);
                }
            }
            rows << row;
        }
        QStringList marks;
        for (int f = 0; f < m_shape.fieldCount(); ++f)
            marks << QStringLiteral("?");
        for (const QList<Cell> &row : std::as_const(rows)) {
            QList<QVariant> values;
            for (int f = 0; f < m_shape.fieldCount(); ++f)
                values << witnessBound(m_shape.shapeOf(f), row.at(f));
            const auto inserted = execBound(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, selectList(), marks.join(QStringLiteral(", "))), values);
            if (const QString *error = std::get_if<QString>(&inserted)) {
                fail(QStringLiteral("filling the table with %1: %2").arg(describeCells(row), *error));
                return;
            }
        }
        m_editor = connect(m_kind.editorParams(), false);
        if (m_editor)
            reopen();
    }

    // The grid's Open: a fresh result, each of its rows paired with the stored row it shows (the
    // witness reads the same table in the same order).
    void reopen()
    {
        m_reopen = false;
        m_query = std::make_unique<Query>();
        m_query->setConnection(m_editor.get());
        // What the window sets on its query.
        m_query->updateOptions().updateChangedFields = false;
        m_query->updateOptions().refreshManual = true;
        m_query->updateOptions().checkRequired = false;
        m_query->setSql({QStringLiteral("SELECT %1 FROM %2%3")
                             .arg(selectList(), m_table, m_shape.hasKey ? QStringLiteral(" ORDER BY k") : QString())});
        if (const auto error = dbErrorOf([&] {
                m_query->open();
                m_query->fetchAll();
            })) {
            fail(QStringLiteral("Open: %1").arg(error->message()));
            return;
        }
        if (!m_query->editRefusal().isEmpty()) {
            fail(QStringLiteral("the result is refused for editing: %1").arg(m_query->editRefusal()));
            return;
        }
        const auto rows = readExact(m_table);
        if (!rows)
            return;
        if (rows->size() != m_query->recordCount()) {
            fail(QStringLiteral("the grid shows %1 rows, the table holds %2").arg(m_query->recordCount()).arg(rows->size()));
            return;
        }
        for (int r = 0; r < rows->size(); ++r) {
            if (!showsAlike(r, rows->at(r))) {
                fail(QStringLiteral("grid row %1 (%2) does not show stored row (%3): the two reads disagree on order")
                         .arg(r)
                         .arg(gridRowText(r), rows->at(r).join(QStringLiteral(", "))));
                return;
            }
        }
        m_grid = *rows;
    }

    QString gridRowText(int row) const
    {
        QStringList parts;
        for (int f = 0; f < m_query->fieldCount(); ++f)
            parts << (m_query->rows().isNull(row, f) ? nullMark : m_query->rows().text(row, f));
        return parts.join(QStringLiteral(", "));
    }

    // Loosely: the grid may show a value rounded or trimmed, never another value.
    bool showsAlike(int row, const Content &exact) const
    {
        for (int f = 0; f < m_shape.fieldCount(); ++f) {
            const bool shownNull = m_query->rows().isNull(row, f);
            if (shownNull != (exact.at(f) == nullMark))
                return false;
            if (shownNull)
                continue;
            QString shown = m_query->rows().text(row, f);
            QString stored = exact.at(f);
            const auto shape = m_shape.shapeOf(f);
            if (!shape || *shape == Shape::Blob)
                continue;
            if (m_kind.engine == Engine::SQLite && stored.startsWith(QLatin1Char('\'')))
                stored = stored.mid(1, stored.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            stored = stored.section(QLatin1Char('|'), 0, 0);
            switch (*shape) {
            case Shape::Real32:
            case Shape::Real64:
            case Shape::Decimal: {
                const double a = shown.toDouble();
                const double b = stored.toDouble();
                if (std::abs(a - b) > 1e-5 * std::max(1.0, std::abs(b)))
                    return false;
                break;
            }
            case Shape::Timestamp: {
                const auto digits = [](const QString &text) {
                    QString d;
                    for (QChar ch : text)
                        if (ch.isDigit())
                            d += ch;
                    return d.left(14);
                };
                if (digits(shown) != digits(stored))
                    return false;
                break;
            }
            default:
                while (shown.endsWith(QLatin1Char(' ')))
                    shown.chop(1);
                while (stored.endsWith(QLatin1Char(' ')))
                    stored.chop(1);
                if (shown != stored)
                    return false;
            }
        }
        return true;
    }

    // The values the grid posts for a row: what it shows, with the typed cells in place.
    QList<QVariant> gridValues(int row, const QMap<int, Cell> &typed) const
    {
        QList<QVariant> values;
        for (int f = 0; f < m_query->fieldCount(); ++f) {
            Cell cell;
            if (typed.contains(f))
                cell = typed.value(f);
            else if (row >= 0 && !m_query->rows().isNull(row, f))
                cell = m_query->rows().text(row, f);
            values << boundValue(m_query->fields().at(f), cell.value_or(QString()), !cell.has_value());
        }
        return values;
    }

    QString twinNote(const Content &content) const
    {
        const auto copies = std::count(m_grid.cbegin(), m_grid.cend(), content);
        return copies > 1 ? QStringLiteral(" [one of %1 identical rows]").arg(copies) : QString();
    }

    // The witness names a row by its exact values; on Firebird it cannot read a BLOB in a WHERE,
    // so rows told apart only by one are left alone.
    bool witnessCanName(const Content &content) const
    {
        const auto masked = [this](Content row) {
            for (int f = 0; f < m_shape.fieldCount(); ++f) {
                if (m_kind.engine == Engine::Firebird && m_shape.shapeOf(f) == Shape::Blob)
                    row[f].clear();
            }
            return row;
        };
        const Content mine = masked(content);
        return std::count_if(m_grid.cbegin(), m_grid.cend(), [&](const Content &row) { return masked(row) == mine; }) == 1;
    }

    bool hasTwin(const Content &content) const
    {
        return std::count(m_grid.cbegin(), m_grid.cend(), content) > 1;
    }

    // Another row equal to this one in every column but those of the kind's loose shapes, in a
    // table that has such a column.
    bool hasLooseLookAlike(const Content &content) const
    {
        const auto looseField = [this](int f) {
            const auto shape = m_shape.shapeOf(f);
            return shape && m_kind.looseShapes.contains(*shape);
        };
        bool anyLoose = false;
        for (int f = 0; f < m_shape.fieldCount(); ++f)
            anyLoose = anyLoose || looseField(f);
        if (!anyLoose)
            return false;
        const auto alike = [&](const Content &row) {
            for (int f = 0; f < m_shape.fieldCount(); ++f) {
                if (!looseField(f) && row.at(f) != content.at(f))
                    return false;
            }
            return true;
        };
        return std::count_if(m_grid.cbegin(), m_grid.cend(), alike) > 1;
    }

    // Another user changes one value of the row, or deletes it; the row is the only one with its
    // values, so the witness can name it by them.
    QString changeBehind(const Content &content, bool deleteIt)
    {
        QStringList terms;
        QList<QVariant> values;
        const QStringList names = m_shape.names();
        for (int f = 0; f < m_shape.fieldCount(); ++f) {
            const auto shape = m_shape.shapeOf(f);
            const QString expression = shape ? exactExpression(m_kind.engine, *shape, names.at(f)) : names.at(f);
            if (content.at(f) == nullMark) {
                terms << expression + QStringLiteral(" IS NULL");
            } else if (shape && *shape == Shape::Blob && m_kind.engine == Engine::Firebird) {
                continue;  // see witnessCanName
            } else if (!shape) {
                terms << names.at(f) + QStringLiteral(" = ?");
                values << content.at(f).toLongLong();
            } else if (m_kind.engine == Engine::MariaDb) {
                // Byte for byte: the column's collation ignores case, accents and trailing blanks.
                terms << QStringLiteral("BINARY(%1) = ?").arg(expression);
                values << content.at(f);
            } else {
                // The mark keeps trailing blanks significant where comparison pads (Firebird).
                terms << QStringLiteral("(%1 || '#') = ?").arg(expression);
                values << content.at(f) + QLatin1Char('#');
            }
        }
        QString sql;
        if (deleteIt) {
            sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(m_table);
        } else {
            int f = m_shape.firstValueField() + m_random.bounded(int(m_shape.columns.size()));
            const Shape shape = m_shape.columns.at(f - m_shape.firstValueField());
            Cell cell = randomCell(shape, 20);
            const auto mine = stored([&] {
                QList<Cell> cells(m_shape.fieldCount());
                cells[f] = cell;
                return cells;
            }());
            if (!mine)
                return QStringLiteral("probe");
            if (mine->at(f) == content.at(f))
                return QStringLiteral("same");  // nothing would change: not a change behind the grid
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(m_table, names.at(f));
            values.prepend(witnessBound(shape, cell));
        }
        const auto done = execBound(sql + terms.join(QStringLiteral(" AND ")), values);
        if (const QString *error = std::get_if<QString>(&done))
            return *error;
        if (std::get<qint64>(done) != 1) {
            QStringList shown;
            for (const QVariant &value : std::as_const(values))
                shown << value.toString();
            return QStringLiteral("%1 rows changed behind by %2 with (%3)")
                .arg(std::get<qint64>(done))
                .arg(sql + terms.join(QStringLiteral(" AND ")), shown.join(QStringLiteral(", ")));
        }
        return {};
    }

    // The one check of every operation.
    void verify(const QString &operation, const std::optional<DbError> &error, Answer answer, const QList<Content> &before,
                const QList<Content> &afterWrite, const QStringList &gridBefore, int gridRow)
    {
        const auto now = readExact(m_table);
        if (!now)
            return;
        if (qEnvironmentVariableIntValue("QUILLON_WRITEDIFF_TRACE"))
            qInfo().noquote() << QStringLiteral("%1 %2: %3 -> %4")
                                     .arg(m_table)
                                     .arg(m_operation)
                                     .arg(operation, error ? error->message() : QStringLiteral("written"));
        const QList<Content> actual = sorted(*now);
        const bool unchanged = actual == sorted(before);
        const bool written = actual == sorted(afterWrite);
        QStringList faults;
        if (error && answer == Answer::MustWrite)
            faults << QStringLiteral("refused a row it can tell apart");
        if (!error && answer == Answer::MustRefuse)
            faults << QStringLiteral("wrote over a row another connection had changed");
        if (error && !unchanged)
            faults << QStringLiteral("refused, yet the table changed");
        if (!error && !written)
            faults << QStringLiteral("reported success, but the table does not hold exactly the one row changed");
        if (error && gridRow >= 0 && gridRow < m_query->recordCount() && gridRowText(gridRow) != gridBefore.value(0))
            faults << QStringLiteral("refused, yet the grid row now shows (%1)").arg(gridRowText(gridRow));
        if (faults.isEmpty())
            return;
        fail(QStringLiteral("%1: %2\n  message: %3\n  before:\n%4\n  expected after a write:\n%5\n  found:\n%6")
                 .arg(operation, faults.join(QStringLiteral("; ")), error ? error->message() : QStringLiteral("none"),
                      describeRows(sorted(before)), describeRows(sorted(afterWrite)), describeRows(actual)));
    }

    // A changed or deleted row of the grid: the model's answer for it.
    Answer answerFor(const Content &content, bool changedBehind) const
    {
        if (changedBehind)
            return Answer::MustRefuse;
        // Every column is shown: exact twins are written one at a time. Rows alike in all but
        // columns compared through rounded text may read as one, twins or not.
        if (!m_shape.hasKey && hasLooseLookAlike(content))
            return Answer::MayRefuse;
        return Answer::MustWrite;
    }

    // When the target has a twin, either twin may be the one written: the tables compare sorted.
    static QList<Content> replaced(QList<Content> rows, const Content &from, const std::optional<Content> &to)
    {
        const qsizetype at = rows.indexOf(from);
        if (at < 0)
            return rows;
        if (to)
            rows[at] = *to;
        else
            rows.removeAt(at);
        return rows;
    }

    std::optional<bool> maybeChangeBehind(const Content &content, bool &deleted)
    {
        deleted = false;
        if (!witnessCanName(content) || m_random.bounded(100) >= 15)
            return false;
        deleted = m_random.bounded(2) == 0;
        const QString outcome = changeBehind(content, deleted);
        if (outcome == QLatin1String("same"))
            return false;
        if (!outcome.isEmpty()) {
            fail(QStringLiteral("changing the row behind the grid: %1").arg(outcome));
            return std::nullopt;
        }
        m_reopen = true;  // the grid still shows the old values; the user would Open again
        return true;
    }

    void update()
    {
        const int row = m_random.bounded(int(m_grid.size()));
        const Content content = m_grid.at(row);
        QMap<int, Cell> typed;
        const int edits = 1 + m_random.bounded(2);
        for (int e = 0; e < edits; ++e) {
            const int f = m_random.bounded(m_shape.fieldCount());
            const auto shape = m_shape.shapeOf(f);
            if (!shape)
                typed[f] = QString::number(m_nextKey++);
            else if (*shape != Shape::Blob)  // the grid shows bytes as hexadecimal text: not typed here
                typed[f] = randomCell(*shape, 15);
        }
        // The grid posts nothing for a cell given the text it already shows.
        for (auto it = typed.begin(); it != typed.end();) {
            const bool shownNull = m_query->rows().isNull(row, it.key());
            const bool same = it.value() ? !shownNull && m_query->rows().text(row, it.key()) == *it.value() : shownNull;
            it = same ? typed.erase(it) : std::next(it);
        }
        if (typed.isEmpty())
            return;
        QList<Cell> cells(m_shape.fieldCount());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            cells[it.key()] = it.value();
        const auto typedStored = stored(cells);
        if (!typedStored)
            return;
        Content expected = content;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            expected[it.key()] = typedStored->at(it.key());

        const auto before = readExact(m_table);
        if (!before)
            return;
        bool deleted = false;
        const auto behind = maybeChangeBehind(content, deleted);
        if (!behind)
            return;
        const auto now = *behind ? readExact(m_table) : before;
        if (!now)
            return;

        QStringList description;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            description << QStringLiteral("%1 := %2").arg(m_shape.names().at(it.key()), describeCell(it.value()));
        const QString operation = QStringLiteral("update of grid row %1 (%2)%3 setting %4%5")
                                      .arg(row)
                                      .arg(content.join(QStringLiteral(", ")), twinNote(content), description.join(QStringLiteral(", ")),
                                           *behind ? (deleted ? QStringLiteral(", the row deleted behind the grid")
                                                              : QStringLiteral(", the row changed behind the grid"))
                                                   : QString());
        const QStringList gridBefore{gridRowText(row)};
        const QList<QVariant> values = gridValues(row, typed);
        const auto error = dbErrorOf([&] { m_query->updateRow(row, values); });
        verify(operation, error, answerFor(content, *behind), *now, replaced(*now, content, expected), gridBefore, row);
        if (!error)
            m_grid[row] = expected;
    }

    void insert()
    {
        QList<Cell> cells(m_shape.fieldCount());
        QMap<int, Cell> typed;
        for (int f = 0; f < m_shape.fieldCount(); ++f) {
            const auto shape = m_shape.shapeOf(f);
            if (!shape)
                cells[f] = QString::number(m_nextKey++);
            else if (*shape != Shape::Blob && m_random.bounded(100) < 75)
                cells[f] = randomCell(*shape, 10);
            typed[f] = cells.at(f);
        }
        const auto expected = stored(cells);
        const auto before = readExact(m_table);
        if (!expected || !before)
            return;
        const QString operation = QStringLiteral("insert of %1").arg(describeCells(cells));
        const auto error = dbErrorOf([&] { m_query->insertRow(gridValues(-1, typed)); });
        verify(operation, error, Answer::MustWrite, *before, *before + QList<Content>{*expected}, {}, -1);
        if (!error)
            m_grid << *expected;
    }

    void remove()
    {
        const int row = m_random.bounded(int(m_grid.size()));
        const Content content = m_grid.at(row);
        const auto before = readExact(m_table);
        if (!before)
            return;
        bool deleted = false;
        const auto behind = maybeChangeBehind(content, deleted);
        if (!behind)
            return;
        const auto now = *behind ? readExact(m_table) : before;
        if (!now)
            return;
        const QString operation = QStringLiteral("delete of grid row %1 (%2)%3%4")
                                      .arg(row)
                                      .arg(content.join(QStringLiteral(", ")), twinNote(content),
                                           *behind ? (deleted ? QStringLiteral(", the row deleted behind the grid")
                                                              : QStringLiteral(", the row changed behind the grid"))
                                                   : QString());
        const QStringList gridBefore{gridRowText(row)};
        const auto error = dbErrorOf([&] { m_query->deleteRow(row); });
        verify(operation, error, answerFor(content, *behind), *now, replaced(*now, content, std::nullopt), gridBefore, row);
        if (!error)
            m_grid.removeAt(row);
    }

    const Kind &m_kind;
    quint32 m_seed;
    QRandomGenerator m_random;
    std::unique_ptr<Connection> m_witness;
    std::unique_ptr<Connection> m_editor;
    std::unique_ptr<Query> m_query;
    TableShape m_shape;
    QList<Content> m_grid;  // what each grid row holds in the table, exactly
    int m_opsLeftOnTable = 0;
    int m_round = 0;
    QString m_table = QStringLiteral("difftest_t");
    QString m_probe = QStringLiteral("difftest_p");
    int m_nextKey = 1;
    int m_operation = 0;
    bool m_reopen = false;
    QString m_failure;
};

quint32 envNumber(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace

class TestWriteDiff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testservers::exportClientEnvironment();
        QVERIFY(scratch().isValid());
    }

    // Generated tables and edits on every kind that can write: after each operation the table holds
    // exactly what the model allows.
    void randomEditsMatchTheModel_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < kinds().size(); ++k)
            QTest::newRow(qPrintable(kinds().at(k).tag)) << k;
    }
    void randomEditsMatchTheModel()
    {
        QFETCH(int, kind);
        const quint32 seed = envNumber("QUILLON_WRITEDIFF_SEED", defaultSeed);
        const int operations = int(envNumber("QUILLON_WRITEDIFF_OPS", defaultOperations));
        const Kind &info = kinds().at(kind);
        // A kind with an open fault runs every operation, so that all its failures are seen.
        const bool keepGoing = qEnvironmentVariableIntValue("QUILLON_WRITEDIFF_KEEP_GOING") != 0 || !info.openFaults.isEmpty();
        Run run(info, seed);
        const QStringList failures = run.run(operations, keepGoing);
        QStringList unexplained;
        QStringList reasons;
        for (const QString &failure : failures) {
            const QString verdict = failure.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), -1);
            const QString message = failure.section(QStringLiteral("\n  message: "), 1).section(QLatin1Char('\n'), 0, 0);
            const auto open = std::find_if(info.openFaults.cbegin(), info.openFaults.cend(), [&](const OpenFault &f) {
                return verdict == f.verdict && message.contains(f.message);
            });
            if (open == info.openFaults.cend()) {
                unexplained << failure;
                qWarning().noquote() << failure;  // whole: QTest cuts a long message short
            } else if (!reasons.contains(open->reason)) {
                reasons << open->reason;
                qWarning().noquote() << failure;
            }
        }
        if (!unexplained.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 failure(s), the first: %2")
                                 .arg(unexplained.size())
                                 .arg(unexplained.first().section(QLatin1Char('\n'), 0, 0))));
        if (failures.isEmpty() && !info.openFaults.isEmpty())
            qWarning("No failure of this kind's open faults was seen: if they are mended, take them out of its row.");
        if (!failures.isEmpty()) {
            QEXPECT_FAIL(qPrintable(info.tag), qPrintable(reasons.join(QStringLiteral("; "))), Abort);
            QFAIL(qPrintable(QStringLiteral("%1 failure(s) of faults still open").arg(failures.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestWriteDiff)
#include "tst_writediff.moc"
