/*
 * Runs the metadata commands of a connected window and compares the grid, the log and the state of
 * the commands with tables that the tests create themselves. A test turns its row's name into a
 * Kind, connects a ConnectedWindow with it, creates tables and then calls the window's command
 * method directly. SQLite and Firebird work in a database file made for the test, so the whole
 * list and log can be compared. The PostgreSQL, MySQL and ODBC databases are shared, so table
 * names mostly carry a tag of this run and only those are judged.
 */
#include "tests/testlib/metadatawindow.h"
#include "tests/testlib/progresswatcher.h"
#include "ui/application.h"
#include "logic/countlog.h"
#include "logic/tablename.h"

#include "support/debugtrace.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One kind of database: how to reach it, and whether a test owns the whole database (then the table
// list and the log must hold exactly what the test made) or shares it with other tests (then only
// the test's own tables are looked at).
struct Kind
{
    QString driverId;
    dal::ParamList params;
    bool ownDatabase = false;
    // Put into createTable()'s CREATE TABLE as the type of the only column; kindFor() leaves it at
    // INTEGER for every kind.
    QString integerType = QStringLiteral("INTEGER");
};

// Created on first use and kept until the program ends, so database files in it outlive every
// window and connection of the tests. The directory is then removed with its contents.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A short tag that keeps this run's tables apart from other runs on the shared servers.
QString runTag()
{
    // At most five digits, which keeps the names short: process 1234567 gives "34567".
    return QString::number(QCoreApplication::applicationPid() % 100000);
}

// The second argument names the new database file, so it matters only for SQLite and IB. With IB
// every call creates a database, so a test should call this once and keep the result. A name not
// matched above the last line gives ODBC.
Kind kindFor(const QString &name, const QString &fresh)
{
    if (name == QLatin1String("SQLite"))
        return {QStringLiteral("SQLite"), testservers::sqliteFile(scratch().filePath(fresh + QStringLiteral(".sdb")), true), true};
    if (name == QLatin1String("PG"))
        return {QStringLiteral("PG"), testservers::postgres(), false};
    if (name == QLatin1String("MySQL"))
        return {QStringLiteral("MySQL"), testservers::mariadb(), false};
    if (name == QLatin1String("IB")) {
        // The tag is part of the file name, for example quillon_meta_awkward_34567.fdb, so two
        // runs do not ask for the same file.
        const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_meta_%1_%2.fdb").arg(fresh, runTag()));
        return {QStringLiteral("IB"), testservers::firebirdFile(file), true};
    }
    return {QStringLiteral("ODBC"), testservers::odbcSource(testservers::odbcSqliteDsn()), false};
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"SQLite", "PG", "MySQL", "IB", "ODBC"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Names a database must take quoted: a quote inside, a space, a reserved word, 30 characters, and
// letters outside ASCII.
struct CountedTable
{
    QString name;
    int rows;
};

// The row counts all differ, so a count logged under the wrong name is noticed. The empty table
// must be listed but get no line in the log.
QList<CountedTable> awkwardTables(const QString &tag)
{
    // With the tag "34567" this gives "lungo34567_abcdefghijklmnopqrs". Even a tag of one digit
    // leaves 33 characters to cut from, so the result always has 30.
    const QString thirty = (QStringLiteral("lungo") + tag + QStringLiteral("_abcdefghijklmnopqrstuvwxyz")).left(30);
    return {{QStringLiteral("a\"b") + tag, 3},
            {QStringLiteral("x y") + tag, 1},
            {QStringLiteral("select"), 0},
            {thirty, 2},
            {QStringLiteral("città") + tag, 5}};
}

// Leaves a table with exactly the given number of rows, numbered from 1; zero leaves it empty.
// Only the error of the first DROP is swallowed. Errors from CREATE and INSERT reach the caller,
// which wraps the call in DB_VERIFY.
void createTable(dal::Connection &c, const Kind &kind, const QString &name, int rows)
{
    const QString quoted = c.quoteIdentifier(name);
    // A table left behind by an interrupted run would make the counts wrong.
    if (const auto e = dbErrorOf([&] { execOn(c, QStringLiteral("DROP TABLE ") + quoted); }); e) {
    }
    // Both values are filled in by one arg() call, so a percent sign in a name would not be taken
    // for a place marker.
    execOn(c, QStringLiteral("CREATE TABLE %1 (n %2)").arg(quoted, kind.integerType));
    for (int i = 1; i <= rows; ++i)
        execOn(c, QStringLiteral("INSERT INTO %1 (n) VALUES (%2)").arg(quoted).arg(i));
}

// Ignores the error, so it may also be called for a table that does not exist.
void dropTable(dal::Connection &c, const QString &name)
{
    dbErrorOf([&] { execOn(c, QStringLiteral("DROP TABLE ") + c.quoteIdentifier(name)); });
}

} // namespace

// Tables, Count and Fields of the main window against real databases.
class MetadataTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tablesAndCountWithAwkwardNames_data() { addKinds(); }
    void tablesAndCountWithAwkwardNames();
    void countOnAnEmptyDatabaseWritesNothing_data();
    void countOnAnEmptyDatabaseWritesNothing();
    void countOfEmptyTablesWritesTheHeadingAlone_data();
    void countOfEmptyTablesWritesTheHeadingAlone();
    void postgresOtherSchemaIsListedButNotCounted();
    void countIsRefusedWhileTablesIsDisabled();
    void cancelledCountEndsWithWhatWasCounted_data();
    void cancelledCountEndsWithWhatWasCounted();
    void accessSampleTablesAndCount();
    void fieldsFromTheEditor_data();
    void fieldsFromTheEditor();

private:
    IsolatedSettings m_settings;
};

void MetadataTest::initTestCase()
{
    ui::setUpApplication();
    testservers::exportClientEnvironment();
}

void MetadataTest::init()
{
    m_settings.reset();
}

// Count runs while a second connection interferes and slots on the queries' opened signals record
// the window's state. Those slots have to be connected before the command is called, because the
// whole walk happens inside that one call.
void MetadataTest::tablesAndCountWithAwkwardNames()
{
    QFETCH(QString, kind);
    const QString tag = runTag();
    const Kind k = kindFor(kind, QStringLiteral("awkward"));
    ConnectedWindow w;
    QVERIFY2(w.connectTo(k.driverId, k.params).isEmpty(), qPrintable(w.connectTo(k.driverId, k.params)));
    // A second connection to the same database, so that a table can vanish without the window's
    // own connection taking part.
    std::unique_ptr<dal::Connection> side;
    DB_VERIFY(side = openSide(k.driverId, k.params));

    const QList<CountedTable> tables = awkwardTables(tag);
    // Has 7 rows, so it would certainly get a line in the log if it could still be counted.
    const QString gone = QStringLiteral("sparita") + tag;
    for (const CountedTable &t : tables)
        DB_VERIFY(createTable(*side, k, t.name, t.rows));
    DB_VERIFY(createTable(*side, k, gone, 7));

    // Dropped by another connection once the list is read: its count fails, and the walk goes on.
    bool droppedBehind = false;
    // By the time opened is emitted the list already contains the table, so the drop falls between
    // listing and counting. The flag keeps a later opening from dropping it again.
    QObject::connect(&w.metaInfoQuery(), &dal::DataSet::opened, &w.window(), [&] {
        if (!droppedBehind) {
            droppedBehind = true;
            execOn(*side, QStringLiteral("DROP TABLE ") + side->quoteIdentifier(gone));
        }
    });
    QList<bool> keysDuringCounts;
    // Sampled each time a count statement opens: the window must report its keys as disabled
    // throughout the walk, and as enabled again once the command has returned.
    QObject::connect(&w.qry(), &dal::DataSet::opened, &w.window(), [&] { keysDuringCounts << w.window().tastiAbilitati(); });
    QList<qsizetype> gridRows;
    QObject::connect(&w.qry(), &dal::DataSet::opened, &w.window(), [&] { gridRows << w.grid().currentIndex().row(); });

    w.window().actMetaInfoCountExecute();
    QVERIFY(droppedBehind);
    QVERIFY(w.window().tastiAbilitati());
    // An empty list contains no true either, so the next check means something only if at least
    // one count was observed.
    QVERIFY(!keysDuringCounts.isEmpty());
    QVERIFY(!keysDuringCounts.contains(true));
    // The grid follows the table being counted.
    QVERIFY(gridRows.first() >= 0);
    QVERIFY(gridRows.last() > gridRows.first());

    // The grid must still show the list of tables and not the result of the last count.
    QCOMPARE(w.dataSource().dataSet(), &w.metaInfoQuery());
    const QStringList listed = w.gridColumn(QStringLiteral("TABLE_NAME"));
    for (const CountedTable &t : tables)
        QVERIFY2(listed.contains(t.name), qPrintable(t.name + " not in " + listed.join('|')));
    QVERIFY(listed.contains(gone));

    // The lines of this test's tables, in the order of the list.
    QStringList expected;
    // Follows the order of the grid because each database sorts such names in its own way. Tables
    // without rows are passed over, as the log names only those with at least one.
    for (const QString &name : listed) {
        for (const CountedTable &t : tables) {
            if (t.name == name && t.rows > 0)
                expected << logic::countLogLine(t.name, QString::number(t.rows));
        }
    }
    const QStringList log = w.logMessages();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first(), QStringLiteral("Tabelle con almeno un record:"));
    if (k.ownDatabase) {
        // The five tables and the dropped one, which stays in the list that was read before it
        // vanished.
        QCOMPARE(listed.size(), tables.size() + 1);
        QCOMPARE(log.mid(1), expected);
    } else {
        // In a shared database the log may name foreign tables, so this test's lines are picked by
        // their beginning: two blanks, the name, then a blank. That last blank keeps a name from
        // matching a longer one that starts with it.
        QStringList ours;
        for (const QString &line : log) {
            for (const CountedTable &t : tables) {
                if (line.startsWith(QStringLiteral("  ") + t.name + QStringLiteral("  ")) || line.startsWith(QStringLiteral("  ") + t.name + QStringLiteral(" ")))
                    ours << line;
            }
        }
        QCOMPARE(ours, expected);
        QVERIFY(!log.join('\n').contains(gone));
    }
    // Afterwards the list stands on its last row and qry holds the last count statement.
    QCOMPARE(w.metaInfoQuery().currentRow(), w.metaInfoQuery().recordCount() - 1);
    QVERIFY(w.qry().sqlText().startsWith(QStringLiteral("SELECT COUNT(*) FROM ")));

    // A failed check leaves the test before this point, which is why createTable() drops any table
    // of the same name first.
    for (const CountedTable &t : tables)
        dropTable(*side, t.name);
}

// Only the kinds with a database of their own, since a shared one cannot be relied on to be empty.
void MetadataTest::countOnAnEmptyDatabaseWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << QStringLiteral("SQLite");
    QTest::newRow("IB") << QStringLiteral("IB");
}

void MetadataTest::countOnAnEmptyDatabaseWritesNothing()
{
    QFETCH(QString, kind);
    const Kind k = kindFor(kind, QStringLiteral("empty"));
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    w.window().actMetaInfoTablesExecute();
    // Without tables the query is still open, with no rows; that is a different state from a list
    // that was never read.
    QVERIFY(w.metaInfoQuery().isActive());
    QCOMPARE(w.grid().model()->rowCount(), 0);
    w.window().actMetaInfoCountExecute();
    // With no table to walk through, not even the heading is written, unlike the case below where
    // tables exist but are empty.
    QCOMPARE(w.logMessages(), QStringList());
}

void MetadataTest::countOfEmptyTablesWritesTheHeadingAlone_data()
{
    countOnAnEmptyDatabaseWritesNothing_data();
}

// The heading depends on there being tables, and the further lines on their having rows: two
// tables with 0 rows give the heading and nothing else.
void MetadataTest::countOfEmptyTablesWritesTheHeadingAlone()
{
    QFETCH(QString, kind);
    const Kind k = kindFor(kind, QStringLiteral("emptytables"));
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    DB_VERIFY(createTable(w.connection(), k, QStringLiteral("uno"), 0));
    DB_VERIFY(createTable(w.connection(), k, QStringLiteral("due"), 0));
    w.window().actMetaInfoCountExecute();
    QCOMPARE(w.logMessages(), QStringList({"Tabelle con almeno un record:"}));
    QCOMPARE(w.gridColumn(QStringLiteral("TABLE_NAME")).size(), 2);
}

void MetadataTest::postgresOtherSchemaIsListedButNotCounted()
{
    // The file name is empty because kindFor() does not use it for PG.
    const Kind k = kindFor(QStringLiteral("PG"), {});
    const QString schema = QStringLiteral("qm_other_") + runTag();
    const QString table = QStringLiteral("altrove") + runTag();
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Clears what an interrupted run may have left; the error is ignored because normally there is
    // no such schema.
    dbErrorOf([&] { execOn(w.connection(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)); });
    DB_VERIFY(execOn(w.connection(), QStringLiteral("CREATE SCHEMA %1").arg(schema)));
    DB_VERIFY(execOn(w.connection(), QStringLiteral("CREATE TABLE %1.%2 (n INTEGER)").arg(schema, table)));
    // Two rows, so a successful count would have produced a line in the log.
    DB_VERIFY(execOn(w.connection(), QStringLiteral("INSERT INTO %1.%2 VALUES (1), (2)").arg(schema, table)));

    w.window().actMetaInfoCountExecute();
    const QStringList schemas = w.gridColumn(QStringLiteral("SCHEMA_NAME"));
    const QStringList names = w.gridColumn(QStringLiteral("TABLE_NAME"));
    // The two columns are read row by row in the same order, so the position of the name also
    // finds its schema. It is checked first, as indexOf() gives -1 for a name that is not there.
    const qsizetype at = names.indexOf(table);
    QVERIFY(at >= 0);
    QCOMPARE(schemas.at(at), schema);
    // The server's own schemas must be kept out of the list.
    QVERIFY(!schemas.contains(QStringLiteral("pg_catalog")));
    QVERIFY(!schemas.contains(QStringLiteral("information_schema")));
    // Named without its schema, a table outside the search path cannot be counted: the trace only.
    QVERIFY(!w.logMessages().join('\n').contains(table));
    QVERIFY(w.window().tastiAbilitati());
    DB_VERIFY(execOn(w.connection(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)));
}

void MetadataTest::countIsRefusedWhileTablesIsDisabled()
{
    const Kind k = kindFor(QStringLiteral("SQLite"), QStringLiteral("disabled"));
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    DB_VERIFY(createTable(w.connection(), k, QStringLiteral("piena"), 2));
    // The method is called directly and not through its action, so the refusal has to come from
    // the method itself looking at the Tables action.
    w.action("actMetaInfoTables").setEnabled(false);
    w.window().actMetaInfoCountExecute();
    // Nothing may be read at all: the list stays closed, even though there is a table with 2 rows
    // to count.
    QVERIFY(!w.metaInfoQuery().isActive());
    QCOMPARE(w.logMessages(), QStringList());
}

void MetadataTest::cancelledCountEndsWithWhatWasCounted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << QStringLiteral("SQLite");
    QTest::newRow("PG") << QStringLiteral("PG");
}

// Table number i gets i rows, so the log shows which tables were reached. With Cancel at a count
// of 3, a database that holds only these tables must log 1, 2 and 3 and then the line about the
// cancel.
void MetadataTest::cancelledCountEndsWithWhatWasCounted()
{
    QFETCH(QString, kind);
    const Kind k = kindFor(kind, QStringLiteral("cancelled"));
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QStringList names;
    for (int i = 1; i <= 6; ++i) {
        names << QStringLiteral("qm_conta%1_%2").arg(runTag()).arg(i);
        DB_VERIFY(createTable(w.connection(), k, names.constLast(), i));
    }

    {
        // Must exist before the command is called, because Count does not return until the walk is
        // over. The braces end the watcher before the rest of the window is examined.
        ProgressWatcher cancel(3);
        w.window().actMetaInfoCountExecute();
        QVERIFY(cancel.pressed);
        // The box counted the tables one by one, and the walk stopped where Cancel was pressed.
        QCOMPARE(cancel.counts.constFirst(), 0);
        QCOMPARE(cancel.counts.constLast(), 3);
    }
    const QStringList log = w.logMessages();
    QCOMPARE(log.constFirst(), QStringLiteral("Tabelle con almeno un record:"));
    QCOMPARE(log.constLast(), QStringLiteral("Conteggio annullato dopo 3 tabelle."));
    if (k.ownDatabase) {
        // Leaves out the heading and the closing line: of 5 lines, the 3 in the middle remain.
        QCOMPARE(log.mid(1, log.size() - 2), QStringList({logic::countLogLine(names.at(0), QStringLiteral("1")),
                                                          logic::countLogLine(names.at(1), QStringLiteral("2")),
                                                          logic::countLogLine(names.at(2), QStringLiteral("3"))}));
    } else {
        // Which tables come first in a shared database is unknown, and empty ones get no line. The
        // most there can be is the heading, three counts and the closing line, so 5.
        QVERIFY2(log.size() <= 5, qPrintable(log.join('\n')));
    }
    // The commands the walk held back are back.
    QVERIFY(w.window().tastiAbilitati());
    // Called by hand so that the state of the actions is brought up to date now, without waiting
    // for the event loop to become idle.
    w.window().ApplicationEventsIdle();
    QVERIFY(w.action("actSaveResult").isEnabled());
    QVERIFY(w.action("actMetaInfoCount").isEnabled());
    for (const QString &name : std::as_const(names))
        dropTable(w.connection(), name);
}

void MetadataTest::accessSampleTablesAndCount()
{
    const QString sample = testservers::accessSample();
    if (sample.isEmpty())
        QSKIP("the MS Access sample DateTestDatabase.mdb is missing");
    // Works on a copy, so the sample itself is never opened by the window; the blank in the name
    // also tries a path with a space.
    const QString copy = scratch().filePath(QStringLiteral("meta copy.mdb"));
    // QFile::copy() does not overwrite, so an earlier copy has to go first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(sample, copy));
    dal::ParamList params;
    params.add(QStringLiteral("Database"), copy);
    ConnectedWindow w;
    const QString problem = w.connectTo(QStringLiteral("MSAcc"), params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    w.window().actMetaInfoCountExecute();
    const QStringList names = w.gridColumn(QStringLiteral("TABLE_NAME"));
    QVERIFY(!names.isEmpty());
    // Names beginning with MSys belong to Access's own system tables, which the list must leave
    // out.
    for (const QString &name : names)
        QVERIFY2(!name.startsWith(QStringLiteral("MSys")), qPrintable(name));
    const QStringList log = w.logMessages();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first(), QStringLiteral("Tabelle con almeno un record:"));
    for (const QString &line : log.mid(1)) {
        // Gets the table's name back out of a log line: it drops the two leading blanks, keeps
        // what stands before "  record:" and trims the padding. A line starting "  Ordini
        // record:" gives "Ordini".
        const QString name = line.mid(2).section(QStringLiteral("  record:"), 0, 0).trimmed();
        QVERIFY2(names.contains(name), qPrintable(line));
    }
}

void MetadataTest::fieldsFromTheEditor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("accepted");
    // The line breaks are there so that the table name has to be found in a statement that does
    // not fit on one line.
    const QString select = QStringLiteral("select n, testo\nfrom campi\nwhere n = 1");
    for (const char *kind : {"SQLite", "PG"}) {
        QTest::addRow("%s: the name alone", kind) << kind << "campi" << true;
        QTest::addRow("%s: a select over three lines", kind) << kind << select << true;
        // The table's name stands only inside a comment here, so it must not be taken for an
        // answer.
        QTest::addRow("%s: comments only", kind) << kind << "-- campi\n  -- altro" << false;
    }
    QTest::newRow("SQLite: empty editor") << "SQLite" << QString() << false;
    QTest::newRow("SQLite: 129 characters") << "SQLite" << QString(129, QLatin1Char('c')) << false;
}

// An accepted editor text must lead to the same result whether it is the bare name or a whole
// select: the fields of campi. A refused one must write only the message, leave the list closed
// and put the user back in the editor.
void MetadataTest::fieldsFromTheEditor()
{
    QFETCH(QString, kind);
    QFETCH(QString, editor);
    QFETCH(bool, accepted);
    const Kind k = kindFor(kind, QStringLiteral("fields"));
    ConnectedWindow w;
    const QString problem = w.connectTo(k.driverId, k.params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // In the shared PostgreSQL database the table may still be there from an earlier row or run.
    dropTable(w.connection(), QStringLiteral("campi"));
    DB_VERIFY(execOn(w.connection(), QStringLiteral("CREATE TABLE campi (n INTEGER, testo VARCHAR(200), "
                                                    "un_nome_di_colonna_molto_lungo_davvero VARCHAR(300))")));
    auto *memo = w.window().findChild<QsciScintilla *>(QStringLiteral("memoSQL"));
    w.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
    w.clearLog();  // the first show's "Inizio"
    memo->setText(editor);
    // Takes the focus away from the editor, so that finding it there after a refusal shows that
    // the command moved it.
    w.grid().setFocus();
    // Columns start wider than the cap; Fields must bring each down to it.
    w.grid().horizontalHeader()->setDefaultSectionSize(130);

    w.window().actMetaInfoFieldsExecute();
    if (!accepted) {
        QCOMPARE(w.logMessages(), QStringList({logic::tableNameMissingText()}));
        // Focus may change only after further events are handled, so this waits for it.
        QTRY_VERIFY(memo->hasFocus());
        QVERIFY(!w.metaInfoQuery().isActive());
        return;
    }
    QCOMPARE(w.logMessages(), QStringList({"Campi della tabella \"campi\""}));
    QCOMPARE(w.dataSource().dataSet(), &w.metaInfoQuery());
    QCOMPARE(w.gridColumn(QStringLiteral("COLUMN_NAME")),
             QStringList({"n", "testo", "un_nome_di_colonna_molto_lungo_davvero"}));
    QVERIFY(w.grid().model()->columnCount() > 0);
    // Each column started at 130 and must end at exactly 90, also the one with the long name.
    for (int column = 0; column < w.grid().model()->columnCount(); ++column)
        QCOMPARE(w.grid().columnWidth(column), 90);
    w.window().hide();
    dropTable(w.connection(), QStringLiteral("campi"));
}

QTEST_MAIN(MetadataTest)
#include "tst_metadata.moc"
