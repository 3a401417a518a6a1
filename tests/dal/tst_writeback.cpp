/*
 * Opens results on each database kind, edits rows through the query and reads the outcome back
 * through a second connection. A kind maps a name to a driver, its parameters and the engine's
 * error texts; a write case is a setup with steps and expected rows, worded with placeholders that
 * are replaced per engine. Typically the witness connection builds the tables, the query opens on
 * the editor connection, the witness may change rows meanwhile, the edits run, and what the query
 * keeps is compared with what the witness sees. Cleanup closes both connections after each test
 * row.
 */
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
    // The driver's name, not the kind's: the three ODBC kinds share one driver and differ in their
    // data source.
    QString driverId;
    // A function rather than a list because it is called at connection time. For Firebird that
    // call creates the database, so a run that never connects to that kind creates none.
    std::function<ParamList()> params;
    // Looked for inside the message without regard to case, so the wording around it may vary with
    // the server.
    QString duplicateKey;   // part of the engine's message for a primary key given twice
    QString notAnInteger;   // part of its message for text written to an integer column; empty: it stores it
    bool reportsOrigins = true;  // false: the driver's origins are not believed, the statement text decides
    // MariaDB names a derived table (FROM (SELECT ...) d) as if it were stored: the write reaches
    // the server, which refuses it.
    bool namesDerivedTables = false;
};

// Created on first use and removed with its contents when the program ends. The two native SQLite
// connections of a test take their file from here, which is what lets one see the other's changes.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

ParamList sqliteParams()
{
    return testservers::sqliteFile(scratch().filePath(QStringLiteral("writeback.sdb")));
}

// The static makes the first call create the database and later ones reuse its path, so the editor
// and the witness open the same file. Creating it anew on each call would part them.
ParamList firebirdParams()
{
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_writeback.fdb"));
    return testservers::firebirdFile(file);
}

// An ODBC data source written by the test services, with the server's user where it has one.
std::function<ParamList()> odbcParams(const QString &dsn, const ParamList &server = {})
{
    // Copies both arguments into the returned function, which lives in a static table long after
    // the caller's temporaries are gone.
    return [dsn, server] { return testservers::odbcSource(dsn, server); };
}

// The key is more than a label: engineOf reads the engine out of it, and it names the test rows.
// The key of a new kind must therefore contain SQLite or PG, or be IB, unless its engine is
// MariaDB. Trailing fields left out keep their defaults: origins are believed, and derived tables
// are not named as if stored.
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

// The engine behind a kind, for the words its SQL needs.
enum class Engine { Sqlite, Postgres, MariaDb, Firebird };

// Works on the kind's key, so ODBC PG gives Postgres just as PG does. Whatever matches none of the
// tests is taken for MariaDB, which covers MySQL and ODBC MariaDB but would also take in the key
// of some further engine.
Engine engineOf(const QString &kind)
{
    if (kind.contains(QLatin1String("SQLite")))
        return Engine::Sqlite;
    if (kind.contains(QLatin1String("PG")))
        return Engine::Postgres;
    if (kind == QLatin1String("IB"))
        return Engine::Firebird;
    return Engine::MariaDb;
}

// Replaces {WORD} placeholders with the engine's spelling.
QString inDialect(QString sql, Engine engine)
{
    // The initialisers below fill these by position, so a word added in the middle must be added
    // at the same place in each engine's row. The pointers are to string literals and stay valid
    // for the whole run.
    struct Words
    {
        const char *real, *length, *timestamp, *decimal, *blob, *blob1, *blob2, *single;
    };
    // The decimal types show how far the engines differ: Firebird's NUMERIC(18,10) leaves 8 digits
    // before the point and 10 after, which 12345678.1234567891 fills exactly. A number used in a
    // case for several engines must fit the narrowest of them.
    static const QMap<Engine, Words> words{
        {Engine::Sqlite, {"REAL", "LENGTH", "TIMESTAMP", "NUMERIC", "BLOB", "X'0102'", "X'0103'", "REAL"}},
        {Engine::Postgres, {"DOUBLE PRECISION", "LENGTH", "TIMESTAMP(6)", "NUMERIC(30,20)", "BYTEA",
                            "decode('0102', 'hex')", "decode('0103', 'hex')", "REAL"}},
        {Engine::MariaDb, {"DOUBLE", "CHAR_LENGTH", "DATETIME(6)", "DECIMAL(30,20)", "BLOB", "X'0102'", "X'0103'", "FLOAT"}},
        {Engine::Firebird, {"DOUBLE PRECISION", "CHAR_LENGTH", "TIMESTAMP", "NUMERIC(18,10)", "BLOB", "X'0102'",
                            "X'0103'", "FLOAT"}},
    };
    // The map returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the function.
    const Words &w = words.value(engine);
    sql.replace(QLatin1String("{REAL}"), QLatin1String(w.real));
    sql.replace(QLatin1String("{LEN}"), QLatin1String(w.length));
    sql.replace(QLatin1String("{TIMESTAMP}"), QLatin1String(w.timestamp));
    sql.replace(QLatin1String("{DECIMAL}"), QLatin1String(w.decimal));
    // The closing brace is part of what is looked for, so {BLOB} does not touch {BLOB1} or
    // {BLOB2}, and the order of the replacements does not matter.
    sql.replace(QLatin1String("{BLOB}"), QLatin1String(w.blob));
    sql.replace(QLatin1String("{BLOB1}"), QLatin1String(w.blob1));
    sql.replace(QLatin1String("{BLOB2}"), QLatin1String(w.blob2));
    sql.replace(QLatin1String("{FLOAT}"), QLatin1String(w.single));
    return sql;
}

// One step of the user's editing: change a cell of a row as the grid shows it, append a row, or
// delete one.
struct GridStep
{
    enum What { Update, Insert, Delete } what = Update;
    // Counts from 0 in the rows as they stand when the step runs, after the earlier steps: a
    // deletion moves the later rows up, and an insertion adds its row at the end.
    int row = 0;
    int column = 0;
    QVariant value;            // Update: the new value of that cell
    QList<QVariant> values;    // Insert: the new row
};

// A shape that fools a WHERE: the table, the rows, the result the user opened, what another
// connection changes behind the grid, the steps, and what a second connection must see after.
struct WriteCase
{
    QList<Engine> engines;     // empty: every engine
    QStringList setup;
    QString select;
    QStringList behind;        // run through the second connection once the result is open
    QList<GridStep> steps;
    QString refusal;           // part of the message the last step must fail with; empty: all succeed
    QString check;             // read through the second connection
    QStringList expected;
    // Where a driver cannot tell the rows apart, the write must be refused instead.
    struct Otherwise
    {
        // A kind, not an engine: ODBC SQLite can need another outcome than the native SQLite
        // driver, although the engine is the same.
        QString kind;
        QString refusal;
        QStringList expected;
    };
    // For the kind named, an entry replaces both the refusal and the expected rows of the case. An
    // empty refusal in it means that the steps must succeed, even where the case itself expects
    // them to fail.
    QList<Otherwise> otherwise = {};
};

GridStep update(int row, int column, const QVariant &value)
{
    return {GridStep::Update, row, column, value, {}};
}

GridStep removal(int row)
{
    return {GridStep::Delete, row, 0, {}, {}};
}

// Row and column stay at 0 because carrying out an insertion does not read them.
GridStep insertion(const QList<QVariant> &values)
{
    return {GridStep::Insert, 0, 0, {}, values};
}

// Italian for row not found: part of the message expected when the database no longer holds a row
// with the values that were read.
const QString NotFound = QStringLiteral("Riga non trovata");

// Built once, at the first call, and keyed by the shape's name, which also goes into the test
// row's name. A table created by a case must also be in the list of tables that
// writesExactlyTheRowShown drops, or the next case to create it would fail.
const QMap<QString, WriteCase> &writeCases()
{
    // This statement and those after it are shared by several cases and keep their placeholders;
    // inDialect puts in the engine's words when a case runs.
    static const QString realTable = QStringLiteral("CREATE TABLE writepath_real (f {REAL}, note VARCHAR(10))");
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004 and 0.3 is stored just below 0.3, yet both
    // print as 0.3 with 15 digits. The row made here and the one from pointThree can thus be told
    // apart only if all 17 digits are kept.
    static const QString sumRow =
        QStringLiteral("INSERT INTO writepath_real VALUES (CAST(0.1 AS {REAL}) + CAST(0.2 AS {REAL}), 'x')");
    static const QString pointThree = QStringLiteral("INSERT INTO writepath_real VALUES (CAST(0.3 AS {REAL}), 'x')");
    static const QString blankTable = QStringLiteral("CREATE TABLE writepath_blank (name VARCHAR(10), note VARCHAR(10))");
    // Five characters here against three in the next statement. The editing connection trims
    // strings, so the grid shows both as abc, and the blanks have to be remembered to find the
    // right row.
    static const QString blanks = QStringLiteral("INSERT INTO writepath_blank VALUES ('abc  ', 'x')");
    static const QString noBlanks = QStringLiteral("INSERT INTO writepath_blank VALUES ('abc', 'x')");
    // The cases on this row type the stored values again in another spelling, such as 1.50 for
    // 1.5. The server then changes nothing, and that must not be taken for a row that was not
    // found.
    static const QString againTable = QStringLiteral("CREATE TABLE wp2_again (n {DECIMAL}, t {TIMESTAMP}, note VARCHAR(10))");
    static const QString againRow = QStringLiteral("INSERT INTO wp2_again VALUES (1.5, '2024-02-29 10:00:00', 'x')");
    // Without a key, inserting twinRow twice gives two rows that no condition on these columns can
    // separate. The blob serves the opposite cases: a second row with {BLOB2} looks the same when
    // data is not selected, but is no twin.
    static const QString twinTable = QStringLiteral("CREATE TABLE wp3_twin (a VARCHAR(10), b VARCHAR(10), data {BLOB})");
    static const QString twinRow = QStringLiteral("INSERT INTO wp3_twin VALUES ('d', 'x', {BLOB1})");
    // sqliteodbc reads and binds a REAL through SQLite's 15-digit text: 0.1 + 0.2 and 0.3 are one
    // value to it.
    static const WriteCase::Otherwise odbcSqliteTwins{QStringLiteral("ODBC SQLite"), QStringLiteral("2 righe"),
                                                      {"x", "x"}};
    // Values go by position: engines, setup, select, changes behind, steps, refusal, check,
    // expected rows, other outcomes. In the first case the descending order puts 0.1 + 0.2 on row
    // 0; update(0, 1, y) sets its note, and the check reads y, then x. With 15 digits in the
    // WHERE, both rows would match. Names must be unique, since a QMap keeps one value per key.
    static const QMap<QString, WriteCase> cases{
        {QStringLiteral("double beside its 15-digit twin"),
         {{}, {realTable, sumRow, pointThree}, QStringLiteral("SELECT f, note FROM writepath_real ORDER BY f DESC"), {},
          {update(0, 1, QStringLiteral("y"))}, {}, QStringLiteral("SELECT note FROM writepath_real ORDER BY f DESC"),
          {"y", "x"}, {odbcSqliteTwins}}},
        {QStringLiteral("double beside its 15-digit twin, deleted"),
         {{}, {realTable, sumRow, pointThree}, QStringLiteral("SELECT f, note FROM writepath_real ORDER BY f DESC"), {},
          {update(1, 1, QStringLiteral("z")), removal(0)}, {}, QStringLiteral("SELECT note FROM writepath_real"), {"z"},
          {odbcSqliteTwins}}},
        // Every field is written back, the double too: it must come back as the very value read.
        {QStringLiteral("double kept whole when another field is edited"),
         {{}, {realTable, sumRow}, QStringLiteral("SELECT f, note FROM writepath_real"), {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM writepath_real WHERE f = CAST(0.1 AS {REAL}) + CAST(0.2 AS {REAL})"), {"y"}}},
        {QStringLiteral("double changed behind in its 17th digit"),
         {{}, {realTable, pointThree}, QStringLiteral("SELECT f, note FROM writepath_real"),
          {QStringLiteral("UPDATE writepath_real SET f = CAST(0.1 AS {REAL}) + CAST(0.2 AS {REAL})")},
          {update(0, 1, QStringLiteral("y"))}, NotFound, QStringLiteral("SELECT note FROM writepath_real"), {"x"},
          {{QStringLiteral("ODBC SQLite"), {}, {"y"}}}}},
        {QStringLiteral("trailing blanks beside the trimmed twin"),
         {{}, {blankTable, blanks, noBlanks}, QStringLiteral("SELECT name, note FROM writepath_blank ORDER BY {LEN}(name) DESC"),
          {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT {LEN}(name), note FROM writepath_blank ORDER BY {LEN}(name) DESC"), {"5|y", "3|x"}}},
        {QStringLiteral("trailing blanks beside the trimmed twin, deleted"),
         {{}, {blankTable, blanks, noBlanks}, QStringLiteral("SELECT name, note FROM writepath_blank ORDER BY {LEN}(name) DESC"),
          {}, {removal(0)}, {}, QStringLiteral("SELECT {LEN}(name), note FROM writepath_blank"), {"3|x"}}},
        {QStringLiteral("trailing blanks alone"),
         {{}, {blankTable, blanks}, QStringLiteral("SELECT name, note FROM writepath_blank"), {},
          {update(0, 1, QStringLiteral("y")), update(0, 1, QStringLiteral("w"))}, {},
          QStringLiteral("SELECT {LEN}(name), note FROM writepath_blank"), {"5|w"}}},
        {QStringLiteral("trailing blanks inserted, then edited"),
         {{}, {blankTable}, QStringLiteral("SELECT name, note FROM writepath_blank"), {},
          {insertion({QStringLiteral("ab   "), QStringLiteral("x")}), update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT {LEN}(name), note FROM writepath_blank"), {"5|y"}}},
        {QStringLiteral("fixed-length text edited twice"),
         {{}, {QStringLiteral("CREATE TABLE writepath_char (code CHAR(5), note VARCHAR(10))"),
               QStringLiteral("INSERT INTO writepath_char VALUES ('ab', 'x')")},
          QStringLiteral("SELECT code, note FROM writepath_char"), {},
          {update(0, 1, QStringLiteral("y")), update(0, 0, QStringLiteral("cd")), update(0, 1, QStringLiteral("w"))}, {},
          QStringLiteral("SELECT TRIM(code), note FROM writepath_char"), {"cd|w"}}},
        {QStringLiteral("case changed behind"),
         {{}, {blankTable, noBlanks}, QStringLiteral("SELECT name, note FROM writepath_blank"),
          {QStringLiteral("UPDATE writepath_blank SET name = 'ABC'")}, {update(0, 1, QStringLiteral("y"))}, NotFound,
          QStringLiteral("SELECT name, note FROM writepath_blank"), {"ABC|x"}}},
        {QStringLiteral("accent changed behind"),
         {{}, {blankTable, noBlanks}, QStringLiteral("SELECT name, note FROM writepath_blank"),
          {QStringLiteral("UPDATE writepath_blank SET name = 'àbc'")}, {update(0, 1, QStringLiteral("y"))}, NotFound,
          QStringLiteral("SELECT name, note FROM writepath_blank"), {"àbc|x"}}},
        {QStringLiteral("trailing blank added behind"),
         {{}, {blankTable, noBlanks}, QStringLiteral("SELECT name, note FROM writepath_blank"),
          {QStringLiteral("UPDATE writepath_blank SET name = 'abc '")}, {removal(0)}, NotFound,
          QStringLiteral("SELECT {LEN}(name), note FROM writepath_blank"), {"4|x"}}},
        {QStringLiteral("decimals apart in the 18th digit"),
         {{Engine::Postgres, Engine::MariaDb, Engine::Firebird},
          {QStringLiteral("CREATE TABLE writepath_num (n {DECIMAL}, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO writepath_num VALUES (12345678.0000000002, 'x')"),
           QStringLiteral("INSERT INTO writepath_num VALUES (12345678.0000000001, 'x')")},
          QStringLiteral("SELECT n, note FROM writepath_num ORDER BY n DESC"), {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM writepath_num ORDER BY n DESC"), {"y", "x"}}},
        {QStringLiteral("timestamps a tenth of a millisecond apart"),
         {{}, {QStringLiteral("CREATE TABLE writepath_time (t {TIMESTAMP}, note VARCHAR(10))"),
               QStringLiteral("INSERT INTO writepath_time VALUES ('2024-02-29 10:00:00.1235', 'x')"),
               QStringLiteral("INSERT INTO writepath_time VALUES ('2024-02-29 10:00:00.1234', 'x')")},
          QStringLiteral("SELECT t, note FROM writepath_time ORDER BY t DESC"), {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM writepath_time ORDER BY t DESC"), {"y", "x"}}},
        {QStringLiteral("NULL beside empty text"),
         {{}, {blankTable, QStringLiteral("INSERT INTO writepath_blank VALUES (NULL, 'x')"),
               QStringLiteral("INSERT INTO writepath_blank VALUES ('', 'x')")},
          QStringLiteral("SELECT name, note FROM writepath_blank ORDER BY COALESCE({LEN}(name), -1) DESC"), {},
          {update(1, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT COALESCE({LEN}(name), -1), note FROM writepath_blank ORDER BY 1 DESC"), {"0|x", "-1|y"}}},
        {QStringLiteral("blob changed behind"),
         {{},
          {QStringLiteral("CREATE TABLE writepath_blob (data {BLOB}, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO writepath_blob VALUES ({BLOB1}, 'x')")},
          QStringLiteral("SELECT data, note FROM writepath_blob"), {QStringLiteral("UPDATE writepath_blob SET data = {BLOB2}")},
          {update(0, 1, QStringLiteral("y"))}, NotFound, QStringLiteral("SELECT note FROM writepath_blob"), {"x"}}},
        {QStringLiteral("rows apart only by their blob, one deleted behind"),
         {{},
          {QStringLiteral("CREATE TABLE wp2_blob (data {BLOB}, note VARCHAR(10), tag INTEGER)"),
           QStringLiteral("INSERT INTO wp2_blob VALUES ({BLOB1}, 'x', 1)"), QStringLiteral("INSERT INTO wp2_blob VALUES ({BLOB2}, 'x', 2)")},
          QStringLiteral("SELECT data, note FROM wp2_blob ORDER BY tag"), {QStringLiteral("DELETE FROM wp2_blob WHERE tag = 1")},
          {update(0, 1, QStringLiteral("y"))}, NotFound, QStringLiteral("SELECT note FROM wp2_blob"), {"x"}}},
        {QStringLiteral("rows apart only by their blob"),
         {{},
          {QStringLiteral("CREATE TABLE wp2_blob (data {BLOB}, note VARCHAR(10), tag INTEGER)"),
           QStringLiteral("INSERT INTO wp2_blob VALUES ({BLOB1}, 'x', 1)"), QStringLiteral("INSERT INTO wp2_blob VALUES ({BLOB2}, 'x', 2)")},
          QStringLiteral("SELECT data, note FROM wp2_blob ORDER BY tag"), {},
          {update(1, 1, QStringLiteral("y")), removal(0)}, {}, QStringLiteral("SELECT note, tag FROM wp2_blob"), {"y|2"}}},
        {QStringLiteral("decimal and float typed loosely, then edited again"),
         {{},
          {QStringLiteral("CREATE TABLE wp2_loose (n {DECIMAL}, f {FLOAT}, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp2_loose VALUES (1, 1, 'x')")},
          QStringLiteral("SELECT n, f, note FROM wp2_loose"), {},
          {update(0, 0, QStringLiteral("0.1")), update(0, 1, QStringLiteral("16777217")), update(0, 2, QStringLiteral("y"))},
          {}, QStringLiteral("SELECT note FROM wp2_loose WHERE n = 0.1"), {"y"}}},
        {QStringLiteral("decimal typed with fewer digits, then deleted"),
         {{},
          {QStringLiteral("CREATE TABLE wp2_loose (n {DECIMAL}, f {FLOAT}, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp2_loose VALUES (1, 1, 'x')"), QStringLiteral("INSERT INTO wp2_loose VALUES (2, 1, 'w')")},
          QStringLiteral("SELECT n, f, note FROM wp2_loose ORDER BY n"), {},
          {update(0, 0, QStringLiteral("12345678.123456788")), removal(0)},
          {}, QStringLiteral("SELECT note FROM wp2_loose"), {"w"}}},
        {QStringLiteral("untouched float and decimal survive an edit of another field"),
         {{},
          {QStringLiteral("CREATE TABLE wp2_keep (f {FLOAT}, n {DECIMAL}, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp2_keep VALUES (16777216, 12345678.1234567891, 'x')")},
          QStringLiteral("SELECT f, n, note FROM wp2_keep"), {}, {update(0, 2, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM wp2_keep WHERE f = 16777216 AND n = 12345678.1234567891"), {"y"}}},
        {QStringLiteral("double printed with an exponent"),
         {{}, {realTable, QStringLiteral("INSERT INTO writepath_real VALUES (0.0000001, 'x')")},
          QStringLiteral("SELECT f, note FROM writepath_real"), {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM writepath_real"), {"y"}}},
        {QStringLiteral("double typed with 17 digits beside a twin in its other fields, then edited"),
         {{}, {realTable, QStringLiteral("INSERT INTO writepath_real VALUES (1, 'x')"),
               QStringLiteral("INSERT INTO writepath_real VALUES (2, 'x')")},
          QStringLiteral("SELECT f, note FROM writepath_real ORDER BY f"), {},
          {update(0, 0, QStringLiteral("0.30000000000000004")), update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM writepath_real ORDER BY f"), {"y", "x"}}},
        // The values typed are the ones stored, in other words: the server changes nothing.
        {QStringLiteral("values typed again as stored, then edited"),
         {{}, {againTable, againRow}, QStringLiteral("SELECT n, t, note FROM wp2_again"), {},
          {update(0, 0, QStringLiteral("1.50")), update(0, 1, QStringLiteral("2024-02-29 10:00:00")),
           update(0, 2, QStringLiteral("y"))},
          {}, QStringLiteral("SELECT note FROM wp2_again"), {"y"}}},
        {QStringLiteral("value typed as another connection just stored it"),
         {{}, {againTable, againRow}, QStringLiteral("SELECT n, t, note FROM wp2_again"),
          {QStringLiteral("UPDATE wp2_again SET n = 2.5")}, {update(0, 0, QStringLiteral("2.50"))}, NotFound,
          QStringLiteral("SELECT note FROM wp2_again WHERE n = 2.5"), {"x"}}},
        // Exact twins, every column shown: nothing tells them apart, so writing either is writing
        // the row shown, and exactly one of them changes.
        {QStringLiteral("twins in a table without transactions"),
         {{Engine::MariaDb},
          {QStringLiteral("CREATE TABLE writepath_myisam (a VARCHAR(10), b VARCHAR(10)) ENGINE=MyISAM"),
           QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x')"), QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x')")},
          QStringLiteral("SELECT a, b FROM writepath_myisam"), {}, {update(0, 1, QStringLiteral("y"))},
          {}, QStringLiteral("SELECT b FROM writepath_myisam ORDER BY b"), {"x", "y"}}},
        {QStringLiteral("twins in a table without transactions, deleted"),
         {{Engine::MariaDb},
          {QStringLiteral("CREATE TABLE writepath_myisam (a VARCHAR(10), b VARCHAR(10)) ENGINE=MyISAM"),
           QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x')"), QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x')")},
          QStringLiteral("SELECT a, b FROM writepath_myisam"), {}, {removal(1)}, {},
          QStringLiteral("SELECT b FROM writepath_myisam"), {"x"}}},
        {QStringLiteral("twins apart only in a column not shown, without transactions"),
         {{Engine::MariaDb},
          {QStringLiteral("CREATE TABLE writepath_myisam (a VARCHAR(10), b VARCHAR(10), c INTEGER) ENGINE=MyISAM"),
           QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x', 1)"),
           QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x', 2)")},
          QStringLiteral("SELECT a, b FROM writepath_myisam"), {}, {update(0, 1, QStringLiteral("y"))},
          QStringLiteral("2 righe"), QStringLiteral("SELECT b, c FROM writepath_myisam ORDER BY c"), {"x|1", "x|2"}}},
        {QStringLiteral("twins apart only in an invisible column"),
         {{Engine::MariaDb},
          {QStringLiteral("CREATE TABLE wp3_twin (a VARCHAR(10), b VARCHAR(10), c INTEGER INVISIBLE)"),
           QStringLiteral("INSERT INTO wp3_twin (a, b, c) VALUES ('d', 'x', 1)"),
           QStringLiteral("INSERT INTO wp3_twin (a, b, c) VALUES ('d', 'x', 2)")},
          QStringLiteral("SELECT * FROM wp3_twin"), {}, {removal(0)}, QStringLiteral("2 righe"),
          QStringLiteral("SELECT a, b, c FROM wp3_twin ORDER BY c"), {"d|x|1", "d|x|2"}}},
        {QStringLiteral("two twins, one edited twice"),
         {{}, {twinTable, twinRow, twinRow}, QStringLiteral("SELECT a, b, data FROM wp3_twin"), {},
          {update(0, 1, QStringLiteral("y")), update(0, 1, QStringLiteral("z"))}, {},
          QStringLiteral("SELECT a, b FROM wp3_twin ORDER BY b"), {"d|x", "d|z"}}},
        {QStringLiteral("three twins, one edited and one deleted"),
         {{}, {twinTable, twinRow, twinRow, twinRow}, QStringLiteral("SELECT * FROM wp3_twin"), {},
          {update(2, 0, QStringLiteral("e")), removal(0)}, {},
          QStringLiteral("SELECT a, b FROM wp3_twin ORDER BY a"), {"d|x", "e|x"}}},
        {QStringLiteral("twins with a NULL, one deleted"),
         {{}, {twinTable, QStringLiteral("INSERT INTO wp3_twin VALUES (NULL, 'x', {BLOB1})"),
               QStringLiteral("INSERT INTO wp3_twin VALUES (NULL, 'x', {BLOB1})")},
          QStringLiteral("SELECT a, b, data FROM wp3_twin"), {}, {removal(1)}, {},
          QStringLiteral("SELECT COALESCE(a, '-'), b FROM wp3_twin"), {"-|x"}}},
        {QStringLiteral("twins in what is shown, apart in a column not shown"),
         {{}, {twinTable, twinRow, QStringLiteral("INSERT INTO wp3_twin VALUES ('d', 'x', {BLOB2})")},
          QStringLiteral("SELECT a, b FROM wp3_twin"), {}, {update(0, 1, QStringLiteral("y"))}, QStringLiteral("2 righe"),
          QStringLiteral("SELECT a, b FROM wp3_twin"), {"d|x", "d|x"}}},
        {QStringLiteral("twins in what is shown, apart in a column not shown, deleted"),
         {{}, {twinTable, twinRow, QStringLiteral("INSERT INTO wp3_twin VALUES ('d', 'x', {BLOB2})")},
          QStringLiteral("SELECT b, a FROM wp3_twin"), {}, {removal(1)}, QStringLiteral("2 righe"),
          QStringLiteral("SELECT a, b FROM wp3_twin"), {"d|x", "d|x"}}},
        // Equal under the column's collation, not in what they hold: not twins, and the row shown
        // is the one written.
        {QStringLiteral("rows apart only in case, under a case-blind collation"),
         {{Engine::Sqlite},
          {QStringLiteral("CREATE TABLE wp3_twin (a VARCHAR(10) COLLATE NOCASE, b VARCHAR(10), data {BLOB})"),
           QStringLiteral("INSERT INTO wp3_twin VALUES ('abc', 'x', NULL)"), QStringLiteral("INSERT INTO wp3_twin VALUES ('ABC', 'x', NULL)")},
          QStringLiteral("SELECT a, b, data FROM wp3_twin ORDER BY a COLLATE BINARY"), {},
          {update(0, 1, QStringLiteral("y")), removal(1)}, {},
          QStringLiteral("SELECT a, b FROM wp3_twin"), {"ABC|y"}}},
        // Equal under the engine's comparison, told apart on the screen: the row shown is the one
        // written, never its look-alike.
        {QStringLiteral("numbers equal in value, apart in scale"),
         {{Engine::Postgres},
          {QStringLiteral("CREATE TABLE wp3_scale (n NUMERIC, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_scale VALUES (1.5, 'x')"), QStringLiteral("INSERT INTO wp3_scale VALUES (1.50, 'x')")},
          QStringLiteral("SELECT n, note FROM wp3_scale ORDER BY CAST(n AS TEXT) DESC"), {},
          {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT CAST(n AS TEXT), note FROM wp3_scale ORDER BY CAST(n AS TEXT)"), {"1.5|x", "1.50|y"}}},
        {QStringLiteral("an integer and a real of one value"),
         {{Engine::Sqlite},
          {QStringLiteral("CREATE TABLE wp3_scale (n, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_scale VALUES (1, 'x')"), QStringLiteral("INSERT INTO wp3_scale VALUES (1.0, 'x')")},
          QStringLiteral("SELECT n, note FROM wp3_scale ORDER BY typeof(n) DESC"), {},
          {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT typeof(n), note FROM wp3_scale ORDER BY typeof(n)"), {"integer|x", "real|y"},
          // sqliteodbc reads both through its 15-digit text and finds neither as shown: nothing is written.
          {{QStringLiteral("ODBC SQLite"), NotFound, {"integer|x", "real|x"}}}}},
        {QStringLiteral("rows apart only in case, under a case-blind Firebird collation"),
         {{Engine::Firebird},
          {QStringLiteral("CREATE TABLE wp3_ci (a VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('abc', 'x')"), QStringLiteral("INSERT INTO wp3_ci VALUES ('ABC', 'x')")},
          QStringLiteral("SELECT a, note FROM wp3_ci ORDER BY a COLLATE UTF8"), {},
          {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT a, note FROM wp3_ci ORDER BY a COLLATE UTF8"), {"ABC|y", "abc|x"}}},
        {QStringLiteral("rows apart only in case, under a case-blind ICU collation"),
         {{Engine::Postgres},
          {QStringLiteral("CREATE COLLATION IF NOT EXISTS wp3_caseblind (provider = icu, locale = 'und-u-ks-level2', "
                          "deterministic = false)"),
           QStringLiteral("CREATE TABLE wp3_ci (a VARCHAR(10) COLLATE wp3_caseblind, c CHAR(5) COLLATE wp3_caseblind, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('abc', 'de', 'x')"), QStringLiteral("INSERT INTO wp3_ci VALUES ('ABC', 'de', 'x')"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('f', 'gh', 'x')"), QStringLiteral("INSERT INTO wp3_ci VALUES ('f', 'GH', 'x')")},
          QStringLiteral("SELECT a, c, note FROM wp3_ci ORDER BY a COLLATE \"C\", c COLLATE \"C\""), {},
          {update(0, 2, QStringLiteral("y")), removal(2)}, {},
          QStringLiteral("SELECT a, c, note FROM wp3_ci ORDER BY a COLLATE \"C\", c COLLATE \"C\""),
          {"ABC|de   |y", "abc|de   |x", "f|gh   |x"}}},
        {QStringLiteral("value changed behind only in case, under a case-blind ICU collation"),
         {{Engine::Postgres},
          {QStringLiteral("CREATE COLLATION IF NOT EXISTS wp3_caseblind (provider = icu, locale = 'und-u-ks-level2', "
                          "deterministic = false)"),
           QStringLiteral("CREATE TABLE wp3_ci (a VARCHAR(10) COLLATE wp3_caseblind, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('abc', 'x')")},
          QStringLiteral("SELECT a, note FROM wp3_ci"), {QStringLiteral("UPDATE wp3_ci SET a = 'ABC'")},
          {update(0, 1, QStringLiteral("y"))}, NotFound, QStringLiteral("SELECT a, note FROM wp3_ci"), {"ABC|x"}}},
        {QStringLiteral("value changed behind only in case, under a case-blind Firebird collation"),
         {{Engine::Firebird},
          {QStringLiteral("CREATE TABLE wp3_ci (a VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('abc', 'x')")},
          QStringLiteral("SELECT a, note FROM wp3_ci"), {QStringLiteral("UPDATE wp3_ci SET a = 'ABC'")},
          {update(0, 1, QStringLiteral("y"))}, NotFound, QStringLiteral("SELECT a, note FROM wp3_ci"), {"ABC|x"}}},
        {QStringLiteral("value changed behind only in accents, in a Latin-1 column blind to them"),
         {{Engine::Firebird},
          {QStringLiteral("CREATE TABLE wp3_ci (l VARCHAR(10) CHARACTER SET ISO8859_1 COLLATE FR_FR_CI_AI, note VARCHAR(10))"),
           QStringLiteral("INSERT INTO wp3_ci VALUES ('ça', 'x')"), QStringLiteral("INSERT INTO wp3_ci VALUES ('été', 'x')")},
          QStringLiteral("SELECT l, note FROM wp3_ci ORDER BY l"), {QStringLiteral("UPDATE wp3_ci SET l = 'ete' WHERE l = 'été'")},
          {update(0, 1, QStringLiteral("y")), update(1, 1, QStringLiteral("y"))}, NotFound,
          QStringLiteral("SELECT l, note FROM wp3_ci ORDER BY l"), {"ça|y", "ete|x"}}},
        {QStringLiteral("twins holding a double and a decimal"),
         {{}, {QStringLiteral("CREATE TABLE wp3_float (f {REAL}, n {DECIMAL}, note VARCHAR(10))"),
               QStringLiteral("INSERT INTO wp3_float VALUES (CAST(0.1 AS {REAL}) + CAST(0.2 AS {REAL}), 12345678.0000000001, 'x')"),
               QStringLiteral("INSERT INTO wp3_float VALUES (CAST(0.1 AS {REAL}) + CAST(0.2 AS {REAL}), 12345678.0000000001, 'x')")},
          QStringLiteral("SELECT f, n, note FROM wp3_float"), {}, {update(1, 2, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM wp3_float ORDER BY note"), {"x", "y"},
          {{QStringLiteral("ODBC SQLite"), QStringLiteral("2 righe"), {"x", "x"}}}}},
        // MariaDB reads a FLOAT as six digits: two rows that print alike may hold different
        // values, so they are not known to be twins and nothing is written.
        {QStringLiteral("floats that print alike"),
         {{}, {QStringLiteral("CREATE TABLE wp3_float (f {FLOAT}, note VARCHAR(10))"),
               QStringLiteral("INSERT INTO wp3_float VALUES (0.3, 'x')"), QStringLiteral("INSERT INTO wp3_float VALUES (0.30000004, 'x')")},
          QStringLiteral("SELECT f, note FROM wp3_float ORDER BY f DESC"), {}, {update(0, 1, QStringLiteral("y"))}, {},
          QStringLiteral("SELECT note FROM wp3_float ORDER BY f DESC"), {"y", "x"},
          {{QStringLiteral("MySQL"), QStringLiteral("2 righe"), {"x", "x"}},
           {QStringLiteral("ODBC MariaDB"), QStringLiteral("2 righe"), {"x", "x"}}}}},
        {QStringLiteral("row without transactions changed behind"),
         {{Engine::MariaDb},
          {QStringLiteral("CREATE TABLE writepath_myisam (a VARCHAR(10), b VARCHAR(10)) ENGINE=MyISAM"),
           QStringLiteral("INSERT INTO writepath_myisam VALUES ('d', 'x')"), QStringLiteral("INSERT INTO writepath_myisam VALUES ('e', 'x')")},
          QStringLiteral("SELECT a, b FROM writepath_myisam ORDER BY a"), {QStringLiteral("UPDATE writepath_myisam SET a = 'D' WHERE a = 'd'")},
          {update(1, 1, QStringLiteral("y")), update(0, 1, QStringLiteral("y"))}, NotFound,
          QStringLiteral("SELECT a, b FROM writepath_myisam ORDER BY a"), {"D|x", "e|y"}}},
    };
    return cases;
}

// Gives a test one row per kind. A QMap is walked in key order, so the rows come out sorted by
// name and not in the order written above. It has to be called from a _data slot, where Qt accepts
// columns and rows.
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

    // Returns null when the connection fails, with the failure already recorded through qFail.
    // QVERIFY would not do here, because it returns without a value; callers must test the pointer
    // and leave. Pass false for trimStrings to read text with its trailing blanks.
    std::unique_ptr<Connection> connectTo(const QString &kind, bool trimStrings = true)
    {
        const KindInfo &info = kinds().value(kind);
        auto connection = std::make_unique<Connection>();
        connection->setDriverId(info.driverId);
        connection->params() = info.params();
        connection->options().format.strsTrim = trimStrings;
        // dbErrorOf runs the call and yields its error, or nothing when the call went through.
        if (const auto error = dbErrorOf([&] { connection->setConnected(true); })) {
            QTest::qFail(qPrintable(kind + QStringLiteral(": cannot connect: ") + error->message()), __FILE__, __LINE__);
            return nullptr;
        }
        return connection;
    }

    // Gives the error's text, or an empty string on success, and does not fail the test itself.
    // Callers that need success compare with the empty string; the DROP calls ignore the answer,
    // since the table may not exist.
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
        // fetchAll is needed because an open may leave rows waiting, and the count below would
        // then be short. An error comes back as a single row of text, so the comparison with the
        // expected rows fails and shows the message.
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

    // Uses the same format as rowsOf but reads what the data set holds, without asking the
    // database. One expected list can therefore serve both, and a difference shows that the data
    // set and the table have drifted apart.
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
        // Closes the connections of an earlier case before new ones open, so that none is left
        // using the tables dropped below.
        m_witness.reset();
        m_editor.reset();
        m_editor = connectTo(kind);
        m_witness = connectTo(kind);
        // connectTo has already recorded the failure; false makes the caller's QVERIFY stop the
        // test.
        if (!m_editor || !m_witness)
            return false;
        // The view goes first because it reads wb_item, and an engine such as PostgreSQL refuses
        // to drop a table that a view depends on. On a new database these drops fail, and the
        // messages are ignored.
        exec(*m_witness, QStringLiteral("DROP VIEW wb_view"));
        for (const char *table : {"wb_item", "wb_twin", "wb_owner"})
            exec(*m_witness, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        // Item 1 starts with a NULL note and item 2 with b, and both belong to owner 10, so the
        // join with wb_owner gives two rows. The two rows of wb_twin are equal in every column.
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
            // Stops at the first failure and shows the statement, because the inserts further on
            // need the tables created before them.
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
        // Without a usable temporary directory the SQLite file has nowhere to go. Qt runs none of
        // the tests when this slot fails.
        QVERIFY(scratch().isValid());
    }
    void cleanup()
    {
        // The queries hold a plain pointer to the editor. They are locals of the test function and
        // already gone when Qt calls this slot, so both connections can be destroyed here, after a
        // failed test too.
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
        // With origins believed, the alias label has to lead back to the column name. Without them
        // the table is found from the statement's text, which refuses an alias, so the plain
        // column is selected.
        q.setSql({kinds().value(kind).reportsOrigins ? QStringLiteral("SELECT id, name AS label, note FROM wb_item ORDER BY id")
                                                     : QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());

        const QString awkward = QStringLiteral("it's \"x\"\tcafé ☕ Ελλάδα");
        // The row is found by its old values, so this update also needs a condition that matches a
        // NULL note.
        DB_VERIFY(q.updateRow(0, {1, awkward, QStringLiteral("n1")}));  // the original note is NULL
        DB_VERIFY(q.insertRow({3, QStringLiteral("three"), QVariant()}));
        // The inserted row stands last, at index 2, so index 1 is still the row with id 2. What
        // remains is id 1 and id 3.
        DB_VERIFY(q.deleteRow(1));

        const QStringList expected{QStringLiteral("1|") + awkward + QStringLiteral("|n1"),
                                   QStringLiteral("3|three|<NULL>")};
        // The query is not opened again, so this is what it kept from its own writes; the next
        // line asks the database for the same rows.
        QCOMPARE(rowsIn(q), expected);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")), expected);
    }

    // Where-all: a row another connection changed after the fetch is not found, and rows of a table
    // without a key that look alike in the columns shown may differ in the others; both are refused
    // whole.
    void refusesRowsItCannotPinDown_data() { addKindRows(); }
    void refusesRowsItCannotPinDown()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        Query items;
        items.setConnection(m_editor.get());
        items.setSql({QStringLiteral("SELECT id, name, note FROM wb_item ORDER BY id")});
        DB_VERIFY(items.open());
        // Comes after the open, so the query still holds two while the table holds theirs.
        QCOMPARE(exec(*m_witness, QStringLiteral("UPDATE wb_item SET name = 'theirs' WHERE id = 2")), QString());
        // The search uses the values that were read: 2, two and b. No row has them any more, so
        // the write fails instead of overwriting the other connection's change.
        const auto stale = dbErrorOf([&] { items.updateRow(1, {2, QStringLiteral("mine"), QStringLiteral("b")}); });
        QVERIFY(stale);
        QCOMPARE(stale->kind(), DbError::Kind::Statement);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT name FROM wb_item WHERE id = 2")), QStringList{"theirs"});
        // After the refusal the data set keeps the row as it was read, with neither mine nor
        // theirs in it.
        QCOMPARE(rowsIn(items).at(1), QStringLiteral("2|two|b"));
        DB_VERIFY_FAILS(items.deleteRow(1), DbError::Kind::Statement);
        QCOMPARE(items.recordCount(), 2);

        Query twins;
        twins.setConnection(m_editor.get());
        // Shown without n, the two rows may differ in it: neither is written.
        twins.setSql({QStringLiteral("SELECT label FROM wb_twin")});
        DB_VERIFY(twins.open());
        const auto both = dbErrorOf([&] { twins.updateRow(0, {QStringLiteral("changed")}); });
        QVERIFY(both);
        // 2 righe is Italian for two rows. With just label to go by, both rows fit the condition,
        // and the message says how many did.
        QVERIFY2(both->message().contains(QLatin1String("2 righe")), qPrintable(both->message()));
        DB_VERIFY_FAILS(twins.deleteRow(0), DbError::Kind::Statement);
        QCOMPARE(rowsOf(*m_witness, QStringLiteral("SELECT n, label FROM wb_twin")),
                 (QStringList{"7|same", "7|same"}));
        QCOMPARE(rowsIn(twins), (QStringList{"same", "same"}));
    }

    // Exact twins with every column shown: one of them is written, the grid and a second connection
    // agree on it, and the data set says that one row of several identical ones was written.
    void writesOneOfExactTwins_data() { addKindRows(); }
    void writesOneOfExactTwins()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        Query twins;
        twins.setConnection(m_editor.get());
        twins.setSql({QStringLiteral("SELECT n, label FROM wb_twin")});
        DB_VERIFY(twins.open());
        // Index 1 is a twin of index 0. Whichever of them the table changes, the grid changes at
        // the index given, and since the rows were equal the two sides still agree.
        DB_VERIFY(twins.updateRow(1, {8, QStringLiteral("changed")}));
        // The note is expected to give the number of identical rows, two here.
        QVERIFY2(twins.lastWriteNote().contains(QLatin1String("2")), qPrintable(twins.lastWriteNote()));
        QCOMPARE(rowsIn(twins), (QStringList{"7|same", "8|changed"}));
        const QString read = QStringLiteral("SELECT n, label FROM wb_twin ORDER BY n");
        QCOMPARE(rowsOf(*m_witness, read), (QStringList{"7|same", "8|changed"}));
        // No longer twins: an ordinary write, with nothing to note.
        DB_VERIFY(twins.updateRow(1, {9, QStringLiteral("changed")}));
        // An ordinary write must also clear the note left by the write before it.
        QCOMPARE(twins.lastWriteNote(), QString());
        DB_VERIFY(twins.deleteRow(0));
        QCOMPARE(rowsIn(twins), (QStringList{"9|changed"}));
        QCOMPARE(rowsOf(*m_witness, read), (QStringList{"9|changed"}));
    }

    // MariaDB keeps a typed value in a form of its own: a CHAR drops trailing blanks, a DECIMAL takes
    // its scale, a FLOAT rounds. A row written that way, beside one that shares its other fields,
    // is found again by the next edit and the delete after it, and nothing else is touched.
    void mariaDbRowsWrittenInTheirOwnFormAreFoundAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("engine");
        // Two kinds by two storage engines give four rows. InnoDB can roll a write back and MyISAM
        // cannot, so on MyISAM a write to the wrong row could not be undone.
        for (const char *kind : {"MySQL", "ODBC MariaDB"}) {
            for (const char *engine : {"InnoDB", "MyISAM"})
                QTest::addRow("%s %s", kind, engine) << QString::fromLatin1(kind) << QString::fromLatin1(engine);
        }
    }
    void mariaDbRowsWrittenInTheirOwnFormAreFoundAgain()
    {
        QFETCH(QString, kind);
        QFETCH(QString, engine);
        QVERIFY(setUp(kind));
        // setUp does not drop this table, so a copy left by a run that stopped halfway goes here;
        // if there is none, the error is ignored.
        exec(*m_witness, QStringLiteral("DROP TABLE wb_typed"));
        // The second row starts with the same f and tag as the first, so the edits below have a
        // near neighbour that must stay as it is.
        for (const QString &sql :
             {QStringLiteral("CREATE TABLE wb_typed (c CHAR(8), d DECIMAL(30,10), f FLOAT, tag VARCHAR(10)) ENGINE=") + engine,
              QStringLiteral("INSERT INTO wb_typed VALUES ('abc', 1, 1, 'x'), ('zzz', 2, 1, 'x')")})
            QCOMPARE(exec(*m_witness, sql), QString());
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({QStringLiteral("SELECT c, d, f, tag FROM wb_typed ORDER BY c")});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());

        // Three values change form on the way in: the blanks after abc are dropped, 1e-7 becomes
        // 0.0000001000 at ten decimals, and 16777217, one above 2 to the 24th, is rounded to
        // 16777216 in a FLOAT.
        DB_VERIFY(q.updateRow(0, {QStringLiteral("abc  "), QStringLiteral("1e-7"), QStringLiteral("16777217"), QStringLiteral("x")}));
        QCOMPARE(q.rows().text(0, 1), QStringLiteral("0.0000001000"));  // the server's text, asked back
        // Passes back the texts that the data set holds now. If it held what was typed instead of
        // what was stored, the search for the row could miss it.
        DB_VERIFY(q.updateRow(0, {QStringLiteral("abc"), q.rows().text(0, 1), q.rows().text(0, 2), QStringLiteral("y")}));
        // Appended after abc and zzz, so it is index 2 in the next update, although the witness
        // lists it second because of its ORDER BY c.
        DB_VERIFY(q.insertRow({QStringLiteral("new  "), QStringLiteral("2.5e-3"), QStringLiteral("0.1"), QStringLiteral("x")}));
        DB_VERIFY(q.updateRow(2, {QStringLiteral("new"), q.rows().text(2, 1), q.rows().text(2, 2), QStringLiteral("z")}));
        // CONCAT makes the server turn the numbers into text, so both drivers show the same
        // digits. The FLOAT that holds 16777216 prints as 16777200, with six significant digits.
        const QString read = QStringLiteral("SELECT c, CONCAT(d), CONCAT(f), tag FROM wb_typed ORDER BY c");
        QCOMPARE(rowsOf(*m_witness, read), (QStringList{"abc|0.0000001000|16777200|y", "new|0.0025000000|0.1|z",
                                                         "zzz|2.0000000000|1|x"}));
        // Deleting index 0 moves zzz to 0 and new to 1, so the second call removes new, and zzz is
        // left untouched.
        DB_VERIFY(q.deleteRow(0));
        DB_VERIFY(q.deleteRow(1));
        QCOMPARE(rowsOf(*m_witness, read), QStringList{"zzz|2.0000000000|1|x"});
        exec(*m_witness, QStringLiteral("DROP TABLE wb_typed"));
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

        // Row 1 has id 2, and giving it id 1 breaks the primary key. The message has to be the
        // engine's own, so the words to look for come from the kind.
        const auto duplicate = dbErrorOf([&] { q.updateRow(1, {1, QStringLiteral("two")}); });
        QVERIFY(duplicate);
        QCOMPARE(duplicate->kind(), DbError::Kind::Statement);
        QVERIFY2(duplicate->message().contains(info.duplicateKey, Qt::CaseInsensitive), qPrintable(duplicate->message()));
        DB_VERIFY_FAILS(q.insertRow({2, QStringLiteral("again")}), DbError::Kind::Statement);

        // The kinds with no text for this error, the two over SQLite, skip this step.
        if (!info.notAnInteger.isEmpty()) {
            const auto notANumber = dbErrorOf([&] { q.updateRow(0, {QStringLiteral("abc"), QStringLiteral("one")}); });
            QVERIFY(notANumber);
            QVERIFY2(notANumber->message().contains(info.notAnInteger, Qt::CaseInsensitive),
                     qPrintable(notANumber->message()));
        }
        // Neither the failed updates nor the failed insert may leave a trace, first in the data
        // set and then in the table.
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
        // Words the refusal has to contain: the tables that were joined, or the column that is
        // computed.
        QTest::addColumn<QStringList>("reasonNames");
        for (auto it = kinds().cbegin(); it != kinds().cend(); ++it) {
            const QByteArray k = it.key().toLatin1();
            QTest::newRow(k + " join")
                << it.key() << QStringLiteral("SELECT i.id, i.name, o.owner_name FROM wb_item i JOIN wb_owner o ON o.id = i.owner_id")
                << QStringList{"wb_item", "wb_owner"};
            // One computed column is enough to refuse the whole result, though id and name come
            // straight from the table.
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
        // Where origins are not believed, the statement's text decides, and the reason is checked
        // for general words only, Italian for impossible to write.
        if (!kinds().value(kind).reportsOrigins)
            reasonNames = QStringList{QStringLiteral("Impossibile scrivere")};
        for (const QString &name : std::as_const(reasonNames))
            QVERIFY2(reason.contains(name, Qt::CaseInsensitive), qPrintable(reason));
        // One value for each field, as a write needs. The numbers from 100 up occur in no row, so
        // an update that got through would be seen in the table.
        QList<QVariant> values;
        for (int f = 0; f < q.fieldCount(); ++f)
            values.append(QVariant(f + 100));
        // Update, insert and delete must fail alike, as wrong usage and with the very message
        // editRefusal gave, so what the user is told beforehand and what a write answers cannot
        // differ.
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
            // These rows need origins that lead to the table underneath, so a kind whose origins
            // are not believed is left out.
            if (!it.value().reportsOrigins)
                continue;
            const QByteArray k = it.key().toLatin1();
            // MariaDB quotes names with backticks by default, where double quotes would make a
            // string; the other kinds here take double quotes.
            const bool backticks = it.key().contains(QLatin1String("MariaDB")) || it.key() == QLatin1String("MySQL");
            const auto quoted = [backticks](const char *name) {
                return backticks ? QStringLiteral("`%1`").arg(QLatin1String(name))
                                 : QStringLiteral("\"%1\"").arg(QLatin1String(name));
            };
            // The blank makes the quotes necessary, and the capitals show whether the case
            // survives: an engine that folds unquoted names would look for another table.
            const QString odd = quoted("Wb Odd");
            const QString longName = quoted("Nome Lungo");
            QTest::newRow(k + " view") << it.key()
                                       << QStringList{"CREATE VIEW wb_view AS SELECT id, name FROM wb_item"}
                                       << QStringLiteral("SELECT id, name FROM wb_view")
                                       << QStringLiteral("SELECT id, name FROM wb_item WHERE id = 1");
            QTest::newRow(k + " derived table")
                << it.key() << QStringList{} << QStringLiteral("SELECT d.id, d.name FROM (SELECT id, name FROM wb_item) d")
                << QStringLiteral("SELECT id, name FROM wb_item WHERE id = 1");
            // The table is dropped first because setUp does not do it. On a new database there is
            // nothing to drop, and the test lets that error pass.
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
            // A DROP may fail because its table does not exist yet; a failure in another statement
            // would leave the test without its table or view.
            if (!statement.startsWith(QLatin1String("DROP")))
                QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        Query q;
        q.setConnection(m_editor.get());
        q.setSql({sql});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());
        // Both conditions are needed, since on the same kinds the view must still be written.
        // editRefusal raised no objection above, so the failure appears only at the write, and the
        // row underneath must be unchanged.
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
        // The table's number is there right after the open, its name is not: the check of the
        // empty name below still holds after editRefusal has answered.
        QVERIFY(items.fields().at(1).origin.tableOid != 0);
        QCOMPARE(items.editRefusal(), QString());
        QCOMPARE(items.fields().at(1).origin.table, QString());
        // A write has to name the table, so it looks the names up and leaves them in the fields,
        // where the next lines read them.
        DB_VERIFY(items.updateRow(0, {1, QStringLiteral("uno")}));
        QCOMPARE(items.fields().at(1).origin.schema, QStringLiteral("public"));
        QCOMPARE(items.fields().at(1).origin.table, QStringLiteral("wb_item"));
        QCOMPARE(items.fields().at(1).origin.column, QStringLiteral("name"));

        Query joined;
        joined.setConnection(m_editor.get());
        // Two items with one owner, times 1000, give 2000 rows, meant to be more than the open
        // brings in at once; canFetchMore then confirms it.
        joined.setSql({QStringLiteral("SELECT i.id, o.owner_name FROM wb_item i JOIN wb_owner o ON o.id = i.owner_id "
                                      "CROSS JOIN generate_series(1, 1000) g")});
        DB_VERIFY(joined.open());
        QVERIFY(joined.canFetchMore());
        // Asked with rows still to come, the refusal speaks of più tabelle, several tables, and
        // need not name them. The second canFetchMore shows that asking did not run the fetch to
        // its end.
        const QString whileStreaming = joined.editRefusal();
        QVERIFY2(whileStreaming.contains(QStringLiteral("più tabelle")), qPrintable(whileStreaming));
        QVERIFY(joined.canFetchMore());
        DB_VERIFY(joined.fetchAll());
        // With the result complete, the same question has to give the names of both tables.
        const QString named = joined.editRefusal();
        QVERIFY2(named.contains(QLatin1String("wb_item")) && named.contains(QLatin1String("wb_owner")), qPrintable(named));
    }

    // Each edit reaches exactly the row the user sees, or nothing with a message that says so: the
    // row is found by the values the database holds (every digit of a double, trailing blanks the
    // grid trims, the bytes behind a case- or accent-blind collation), a change another connection
    // made is still caught, and a table that cannot roll back is never written more than once.
    // The editing connection trims strings as the window's does; the witness reads them whole.
    void writesExactlyTheRowShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shape");
        // Crosses kinds with shapes and keeps a pair if the shape lists no engine or lists the
        // kind's own. A shape for MariaDB alone thus runs twice, as MySQL and as ODBC MariaDB.
        for (auto kind = kinds().cbegin(); kind != kinds().cend(); ++kind) {
            for (auto shape = writeCases().cbegin(); shape != writeCases().cend(); ++shape) {
                if (shape->engines.isEmpty() || shape->engines.contains(engineOf(kind.key())))
                    QTest::newRow(qPrintable(kind.key() + QStringLiteral(": ") + shape.key())) << kind.key() << shape.key();
            }
        }
    }
    void writesExactlyTheRowShown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shape);
        const WriteCase &c = writeCases().value(shape);
        const Engine engine = engineOf(kind);
        // Does not use setUp, because the two connections have to differ here: the witness keeps
        // trailing blanks and reads de in a CHAR(5) column with three blanks after it, where the
        // editor trims them.
        m_witness.reset();
        m_editor.reset();
        m_editor = connectTo(kind);
        m_witness = connectTo(kind, false);
        QVERIFY(m_editor && m_witness);
        // Several cases create a table of the same name with other columns, so one left standing
        // would make the next CREATE fail. Tables that do not exist give an error that is ignored.
        for (const char *table : {"writepath_real", "writepath_blank", "writepath_char", "writepath_num", "writepath_time", "writepath_blob", "writepath_myisam",
                                  "wp2_blob", "wp2_keep", "wp2_loose", "wp2_again", "wp3_twin", "wp3_float", "wp3_scale", "wp3_ci"})
            exec(*m_witness, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        // A failed setup statement ends the test at once. The message shows the text after the
        // placeholders were replaced, since that is what the engine was given.
        for (const QString &statement : c.setup) {
            const QString error = exec(*m_witness, inDialect(statement, engine));
            QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral(" in: ") + inDialect(statement, engine)));
        }

        Query q;
        q.setConnection(m_editor.get());
        q.updateOptions().updateChangedFields = false;  // as the window's query writes: every field
        q.setSql({inDialect(c.select, engine)});
        DB_VERIFY(q.open());
        QCOMPARE(q.editRefusal(), QString());
        // Runs between the open and the first step, so the query's values are out of date in the
        // way the case describes.
        for (const QString &statement : c.behind) {
            const QString error = exec(*m_witness, inDialect(statement, engine));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // Starts from the case's own outcome, and an entry for this very kind replaces both
        // values. For the double changed behind in its 17th digit, ODBC SQLite gets an empty
        // refusal and expects y instead of x.
        QString refusal = c.refusal;
        QStringList expected = c.expected;
        for (const WriteCase::Otherwise &otherwise : c.otherwise) {
            if (otherwise.kind == kind) {
                refusal = otherwise.refusal;
                expected = otherwise.expected;
            }
        }
        // The steps act on one open result, with no reopening in between. A second edit of a row
        // therefore finds it only if the data set took over what the first one stored.
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            const GridStep &step = c.steps.at(i);
            const auto error = dbErrorOf([&] {
                if (step.what == GridStep::Insert) {
                    q.insertRow(step.values);
                } else if (step.what == GridStep::Delete) {
                    q.deleteRow(step.row);
                } else {
                    // What the grid hands over: every cell as it shows it, one of them changed.
                    QList<QVariant> values;
                    // A NULL is handed over as an empty QVariant and not as empty text; otherwise
                    // editing another cell would turn the NULL into an empty string.
                    for (int f = 0; f < q.fieldCount(); ++f)
                        values.append(q.rows().isNull(step.row, f) ? QVariant() : QVariant(q.rows().text(step.row, f)));
                    values[step.column] = step.value;
                    q.updateRow(step.row, values);
                }
            });
            // A refused step ends the editing; the database must show nothing of it.
            if (error) {
                // An error is accepted only where one is expected. It may come before the last
                // step, as when ODBC SQLite refuses the update that precedes a deletion.
                QVERIFY2(!refusal.isEmpty(), qPrintable(error->message()));
                QVERIFY2(error->message().contains(refusal), qPrintable(error->message()));
                // Italian for nothing was written. The comparison with the database at the end
                // puts that statement to the test.
                QVERIFY2(error->message().contains(QStringLiteral("Nulla è stato scritto")), qPrintable(error->message()));
                break;
            }
            // Reached when the step succeeded. On the last step that is right only if no refusal
            // was expected; earlier steps may succeed in either case.
            QVERIFY2(i < c.steps.size() - 1 || refusal.isEmpty(), "the write was not refused");
        }
        QCOMPARE(rowsOf(*m_witness, inDialect(c.check, engine)), expected);
    }

    // With the connection read-only, every path is refused before anything reaches the database.
    void readOnlyConnectionRefusesEveryPath_data() { addKindRows(); }
    void readOnlyConnectionRefusesEveryPath()
    {
        QFETCH(QString, kind);
        QVERIFY(setUp(kind));
        // Set after setUp has filled the tables and before the query opens, on the editor alone.
        // The witness has its own options and can still read the tables afterwards.
        m_editor->options().update.readOnly = true;
        m_editor->options().tx.readOnly = true;
        Query q;
        q.setConnection(m_editor.get());
        q.setSql({QStringLiteral("SELECT id, name FROM wb_item ORDER BY id")});
        // Reading still works on this connection. The writes below have an error kind of their
        // own, so a caller can tell them from a row that was not found or a result that cannot be
        // edited.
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
