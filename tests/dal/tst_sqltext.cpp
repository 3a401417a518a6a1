/*
 * Runs the data layer's SQL text readers on fixed strings and compares their answers, with no
 * database: splitting a qualified name, numbering placeholders, telling one statement from
 * several, and refusing writes on a read-only connection. A slot ending in _data declares typed
 * columns and streams rows into them, and Qt runs the slot of the same name once per row. QFETCH
 * finds a value by its column's name and type, so the two slots must change together. The slots
 * share no state and can run in any order.
 */
#include "dal/backends/readonlytext.h"
#include "dal/backends/sqltext.h"

#include <QTest>

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    // A refused text is expected to give an empty list, which cannot be mistaken for an answer
    // because an accepted text here gives at least one part. Folding applies to unquoted parts
    // alone: MyTable becomes mytable, while "My Table" keeps its case.
    void splitsNamesAsSqlReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("quote");
        QTest::addColumn<bool>("fold");
        QTest::addColumn<QStringList>("parts");
        const QChar dq('"');
        const QChar bt('`');
        QTest::newRow("bare name folded") << "MyTable" << dq << true << QStringList{"mytable"};
        QTest::newRow("bare name kept") << "MyTable" << bt << false << QStringList{"MyTable"};
        QTest::newRow("schema and name") << " s2.t " << dq << true << QStringList{"s2", "t"};
        QTest::newRow("quoted keeps case and spaces") << "\"My Table\"" << dq << true << QStringList{"My Table"};
        QTest::newRow("doubled quote inside") << "\"a\"\"b\"" << dq << true << QStringList{"a\"b"};
        QTest::newRow("doubled backtick inside") << "db.`a``b`" << bt << false << QStringList{"db", "a`b"};
        QTest::newRow("dot inside quotes") << "\"a.b\".c" << dq << true << QStringList{"a.b", "c"};
        // Folding lowers A to Z and nothing else: of ÄB the B changes, which gives Äb. A full
        // Unicode lowercase would give äb, another name.
        QTest::newRow("non-ASCII letters not folded") << "ÄB" << dq << true << QStringList{"Äb"};
        QTest::newRow("unquoted space") << "a b" << dq << true << QStringList{};
        QTest::newRow("unterminated quote") << "\"abc" << dq << true << QStringList{};
        QTest::newRow("trailing dot") << "a." << dq << true << QStringList{};
        QTest::newRow("empty quoted part") << "\"\".a" << dq << true << QStringList{};
        QTest::newRow("text after a quoted part") << "\"a\"b" << dq << true << QStringList{};
    }
    void splitsNamesAsSqlReadsThem()
    {
        QFETCH(QString, text);
        QFETCH(QChar, quote);
        QFETCH(bool, fold);
        QFETCH(QStringList, parts);
        QCOMPARE(dal::splitQualifiedName(text, quote, fold), parts);
    }

    // A name typed for a catalogue lookup: any of the quotes, and nothing refused.
    void splitsTypedNamesWithoutRefusing_data()
    {
        // Each dot outside quotes adds a part, even an empty one: a..b. has three dots and gives
        // four parts. The strict reading above refuses a trailing dot instead.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("bare name with a blank") << " My Table " << QStringList{"My Table"};
        QTest::newRow("each kind of quote") << "[a.b].\"c\"\"d\".`e`" << QStringList{"a.b", "c\"d", "e"};
        QTest::newRow("bracket closer doubled") << "[a]]b]" << QStringList{"a]b"};
        QTest::newRow("quote left open runs to the end") << "s.[a.b" << QStringList{"s", "a.b"};
        QTest::newRow("empty parts kept") << "a..b." << QStringList{"a", "", "b", ""};
        QTest::newRow("empty text") << "" << QStringList{""};
    }
    void splitsTypedNamesWithoutRefusing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(dal::splitQualifiedName(text, u"\"`[", false, dal::NameReading::AsTyped), parts);
    }

    // The text holds seven question marks and only two are markers: the others sit in a quoted
    // name, a literal with a doubled quote, a line comment and a block comment. Numbering starts
    // at $1, and the rest of the text must come back byte for byte.
    void numbersOnlyRealMarkers()
    {
        int count = 0;
        const QByteArray sql = "UPDATE \"t?\" SET a = ?, b = '?''?' -- ?\n/* ? */ WHERE c = ?";
        QCOMPARE(dal::numberedPlaceholders(sql, &count),
                 QByteArray("UPDATE \"t?\" SET a = $1, b = '?''?' -- ?\n/* ? */ WHERE c = $2"));
        QCOMPARE(count, 2);
    }

    void countsStatements_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("pg");
        QTest::addColumn<bool>("single");
        QTest::newRow("one") << QByteArray("SELECT 1") << true << true;
        QTest::newRow("one with its semicolon and a comment") << QByteArray("SELECT 1; -- done\n/* x; */ ") << true << true;
        QTest::newRow("two") << QByteArray("SELECT 1; SELECT 2") << true << false;
        QTest::newRow("semicolon in a literal") << QByteArray("SELECT ';', 'it''s;'") << true << true;
        QTest::newRow("semicolon in an identifier") << QByteArray("SELECT 1 AS \"a;b\"") << true << true;
        QTest::newRow("semicolon in a comment") << QByteArray("SELECT 1 /* a; b */ -- c; d\n") << true << true;
        QTest::newRow("nested comment") << QByteArray("SELECT 1 /* a /* b */ ; */") << true << true;
        QTest::newRow("dollar quoted body")
            << QByteArray("DO $body$ BEGIN PERFORM 1; END $body$") << true << true;
        QTest::newRow("positional parameter is no quote") << QByteArray("SELECT $1; SELECT 2") << true << false;
        // The backslash escapes the quote after it, so the literal goes on over the first
        // semicolon and ends at the next quote. The semicolon after that is the one that separates
        // the two statements.
        QTest::newRow("escape string") << QByteArray("SELECT E'a\\';' ; SELECT 2") << true << false;
        // False also stands for a text that cannot be read to its end, not just for two
        // statements.
        QTest::newRow("unterminated literal") << QByteArray("SELECT 'abc") << true << false;
        QTest::newRow("MySQL backslash in a literal") << QByteArray("SELECT 'a\\'; b'") << false << true;
        QTest::newRow("MySQL backtick") << QByteArray("SELECT 1 AS `a;b`") << false << true;
        QTest::newRow("MySQL hash comment") << QByteArray("SELECT 1; # more; here") << false << true;
        QTest::newRow("MySQL two") << QByteArray("SELECT 1;SELECT 2") << false << false;
        // MySQL needs a blank or control character after -- to see a comment, so --1 counts as
        // text after the semicolon and the answer is false.
        QTest::newRow("MySQL double dash without a space is no comment")
            << QByteArray("SELECT 1;--1") << false << false;
    }
    void countsStatements()
    {
        QFETCH(QByteArray, sql);
        QFETCH(bool, pg);
        QFETCH(bool, single);
        QCOMPARE(dal::isSingleStatement(sql, pg ? dal::SqlDialect::PostgreSQL : dal::SqlDialect::MySQL), single);
    }

    // What each reading lets through on a Read only connection: the refusal names the word, or the
    // text may run. The escapes are the ways a server could read code where a careless reader sees
    // a comment, a quote or a name.
    void readOnlyRefusals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("refusedWord");  // empty: may run; "?": unreadable
        QTest::newRow("mssql query") << "mssql" << QByteArray("SELECT a, [b c] FROM dbo.t WHERE x = 'it''s'") << "";
        QTest::newRow("mssql CTE") << "mssql" << QByteArray("WITH c AS (SELECT 1 AS n) SELECT n FROM c") << "";
        QTest::newRow("mssql words of a write inside names and literals")
            << "mssql" << QByteArray("SELECT [delete], \"insert\", 'drop table t' FROM t -- exec\n/* update */") << "";
        QTest::newRow("mssql second statement without a semicolon")
            << "mssql" << QByteArray("SELECT 1 DELETE FROM t") << "DELETE";
        QTest::newRow("mssql SELECT INTO") << "mssql" << QByteArray("SELECT * INTO copy_t FROM t") << "INTO";
        QTest::newRow("mssql procedure") << "mssql" << QByteArray("EXEC sp_configure 'x', 1") << "EXEC";
        QTest::newRow("mssql sequence") << "mssql" << QByteArray("SELECT NEXT VALUE FOR s") << "NEXT";
        QTest::newRow("mssql other server") << "mssql" << QByteArray("SELECT * FROM OPENQUERY(l, 'x')") << "OPENQUERY";
        QTest::newRow("mssql hash begins a temporary table, not a comment")
            << "mssql" << QByteArray("SELECT * FROM #t DELETE FROM t") << "DELETE";
        QTest::newRow("mssql backtick is no quote")
            << "mssql" << QByteArray("SELECT 1 AS ` DELETE FROM t --`") << "DELETE";
        // T-SQL ends the literal at the quote after the backslash, which leaves UPDATE as code. A
        // reader that took the backslash as an escape would see one long literal and miss it.
        QTest::newRow("mssql backslash escapes nothing")
            << "mssql" << QByteArray("SELECT 'a\\' UPDATE t SET a = 1 --'") << "UPDATE";
        QTest::newRow("mssql nested comment ends later")
            << "mssql" << QByteArray("SELECT 1 /* /* */ ' */ DELETE FROM t --'") << "DELETE";
        QTest::newRow("mssql bracket with doubled closer")
            << "mssql" << QByteArray("SELECT [a]] DELETE] FROM t") << "";
        QTest::newRow("mssql unclosed literal") << "mssql" << QByteArray("SELECT 'abc") << "?";
        QTest::newRow("pg comment ended by a carriage return")
            << "pg" << QByteArray("SELECT 1; -- x\rCOMMIT; DELETE FROM t") << "COMMIT";
        // This text has two readings. With plain strings the second literal is '; COMMIT; --' and
        // nothing is wrong; with backslash escapes the first literal runs on to the quote before
        // the semicolon, and COMMIT is code. The refusal has to come from the second reading.
        QTest::newRow("pg string read with backslash escapes as well")
            << "pg" << QByteArray("SELECT 'a\\' || '; COMMIT; --'") << "COMMIT";
        QTest::newRow("pg escape string hides what it holds")
            << "pg" << QByteArray("SELECT E'a\\'; COMMIT; --'") << "";
        QTest::newRow("unknown engine query") << "other" << QByteArray("SELECT a, \"b c\" FROM t WHERE x = 'it''s'") << "";
        QTest::newRow("unknown engine CTE") << "other" << QByteArray("WITH c AS (SELECT 1 AS n) SELECT n FROM c") << "";
        QTest::newRow("unknown engine second statement") << "other" << QByteArray("SELECT 1; DELETE FROM t") << "DELETE";
        QTest::newRow("unknown engine write first") << "other" << QByteArray("UPDATE t SET a = 1") << "UPDATE";
        QTest::newRow("unknown engine SELECT INTO") << "other" << QByteArray("SELECT * INTO copy_t FROM t") << "INTO";
        QTest::newRow("unknown engine procedure") << "other" << QByteArray("SELECT 1 CALL p()") << "CALL";
        QTest::newRow("unknown engine setting") << "other" << QByteArray("SELECT 1; SET TRANSACTION READ WRITE") << "SET";
        // Brackets quote for some engines only, a hash comments for some only: both hide nothing.
        QTest::newRow("unknown engine bracket may be no quote")
            << "other" << QByteArray("SELECT [a DELETE FROM t] FROM t") << "DELETE";
        QTest::newRow("unknown engine hash may be no comment")
            << "other" << QByteArray("SELECT 1 # DROP TABLE t") << "DROP";
        QTest::newRow("unknown engine unclosed literal") << "other" << QByteArray("SELECT 'abc") << "?";
        // A carriage return does not end the hash comment, so INTO OUTFILE stays inside it and the
        // line feed brings INTO DUMPFILE out as code. Expecting DUMPFILE, not OUTFILE, proves
        // where the comment ended.
        QTest::newRow("mysql hash comment ended by a line feed only")
            << "mysql" << QByteArray("SELECT 1 # x\rINTO OUTFILE '/tmp/x'\nINTO DUMPFILE '/tmp/y'") << "DUMPFILE";
    }
    void readOnlyRefusals()
    {
        QFETCH(QString, engine);
        QFETCH(QByteArray, sql);
        QFETCH(QString, refusedWord);
        // The last branch takes any engine name that the three comparisons do not match, so a
        // misspelt name in a row would be tested against the MariaDB reader.
        const QString refusal = engine == QLatin1String("mssql") ? dal::sqlServerReadOnlyRefusal(sql)
                                : engine == QLatin1String("pg")  ? dal::postgresReadOnlyRefusal(sql)
                                : engine == QLatin1String("other") ? dal::unknownEngineReadOnlyRefusal(sql)
                                                                 : dal::mariaDbReadOnlyRefusal(sql);
        // Three outcomes: no refusal, the message for an unclosed quote, or a refusal naming the
        // word. The blanks around the word keep INTO from matching inside a longer word.
        if (refusedWord.isEmpty())
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        else if (refusedWord == QLatin1String("?"))
            QVERIFY2(refusal.contains(QLatin1String("apice non chiuso")), qPrintable(refusal));
        else
            QVERIFY2(refusal.contains(QLatin1Char(' ') + refusedWord + QLatin1Char(' ')), qPrintable(refusal));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
