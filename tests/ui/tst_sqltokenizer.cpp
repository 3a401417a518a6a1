/*
 * Checks how SQL text is split into styled runs for five dialects, and that each dialect has
 * usable word lists. The render helper feeds a text to the tokenizer line by line, hands the state
 * returned for one line to the next, and writes the runs as a compact string. Each row compares
 * that string with the expected one, so a wrong style, boundary or carried state shows up as a
 * readable difference.
 */
#include "logic/sqlkeywords.h"
#include "logic/sqltokenizer.h"

#include <QTest>

using ui::SqlDialect;
using ui::logic::SqlStyle;
using ui::logic::SqlStyleRun;
using ui::logic::SqlTokenizer;

namespace {

// Renders styled text compactly: default runs as they are, others as {letter:text}.
QString render(SqlTokenizer &tokenizer, const QString &text)
{
    // Indexed by the number of the style, so the letters must stand in the order of SqlStyle, and
    // a new style needs a letter here. D is not printed, because default runs are written without
    // braces.
    static const char letters[] = {'D', 'C', 'N', 'S', 'K', 'F', 'Q', 'O'};
    QStringList out;
    // Starts at 0 for each text and then carries an unfinished comment, string or quoted name over
    // the line break.
    int state = 0;
    for (const QString &line : text.split(u'\n')) {
        // Run lengths count UTF-8 bytes, not characters: "città" has 5 letters but 6 bytes. The
        // pieces are therefore cut from the bytes and converted afterwards.
        const QByteArray bytes = line.toUtf8();
        QList<SqlStyleRun> runs;
        state = tokenizer.styleLine(bytes, state, runs);
        QString rendered;
        int at = 0;
        for (const SqlStyleRun &run : runs) {
            const QString piece = QString::fromUtf8(bytes.mid(at, run.length));
            at += run.length;
            if (run.style == SqlStyle::Default)
                rendered += piece;
            else
                rendered += u'{' + QChar(letters[int(run.style)]) + u':' + piece + u'}';
        }
        // The runs have to cover the line exactly. A gap or an excess becomes visible text, which
        // makes the comparison fail and shows both numbers.
        if (at != bytes.size())
            rendered += QStringLiteral("<runs cover %1 of %2 bytes>").arg(at).arg(bytes.size());
        out.append(rendered);
    }
    return out.join(u'\n');
}

} // namespace

class TestSqlTokenizer : public QObject
{
    Q_OBJECT

private slots:
    void stylesEachDialect_data()
    {
        QTest::addColumn<SqlDialect>("dialect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto std = SqlDialect::sqlStandard;
        const auto pg = SqlDialect::sqlPostgres;
        const auto my = SqlDialect::sqlMySQL;
        const auto ms = SqlDialect::sqlMSSQL2K;
        const auto ib = SqlDialect::sqlInterbase6;

        // Neighbouring operator characters form one run, as in "(*),", and a number keeps its
        // exponent, sign included, or its leading point.
        QTest::newRow("keywords, functions, numbers, line comment")
            << std << "select count(*), 1.5e-3, .5 FROM t -- fine"
            << "{K:select} {F:count}{O:(*),} {N:1.5e-3}{O:,} {N:.5} {K:FROM} t {C:-- fine}";
        QTest::newRow("doubled quote stays in the string")
            << std << "'it''s' \"My \"\"T\"\"\"" << "{S:'it''s'} {Q:\"My \"\"T\"\"\"}";
        QTest::newRow("non-ASCII names and strings") << std << "città = 'è 日本 😀'" << "città {O:=} {S:'è 日本 😀'}";
        QTest::newRow("a word glued to digits is a name") << std << "t1 x2y" << "t1 x2y";
        QTest::newRow("block comment over lines")
            << std << "/* a\nb */ select\n*/" << "{C:/* a}\n{C:b */} {K:select}\n{O:*/}";
        QTest::newRow("string over lines") << std << "'a\nb' x" << "{S:'a}\n{S:b'} x";
        QTest::newRow("brackets are no quotes in standard SQL") << std << "[x]" << "{O:[}x{O:]}";
        QTest::newRow("standard SQL has no ILIKE or LIMIT") << std << "ILIKE LIMIT" << "ILIKE LIMIT";

        QTest::newRow("PostgreSQL key words") << pg << "ILIKE LIMIT RETURNING" << "{K:ILIKE} {K:LIMIT} {K:RETURNING}";
        QTest::newRow("PostgreSQL nested comments")
            << pg << "/* a /* b */ c */ x" << "{C:/* a /* b */ c */} x";
        // Only the same tag closes the string, so the quote and the $$ inside it have no effect.
        // $1 opens nothing and stays plain.
        QTest::newRow("PostgreSQL dollar quotes over lines")
            << pg << "$fn$ a 'b\n$$ c $fn$ $1" << "{S:$fn$ a 'b}\n{S:$$ c $fn$} $1";
        // After the prefix E a backslash escapes the quote, so the string ends at the third quote;
        // the prefix belongs to its run.
        QTest::newRow("PostgreSQL escape strings") << pg << "E'\\'' x" << "{S:E'\\''} x";

        QTest::newRow("MySQL quotes, backticks and hash comments")
            << my << "`t` \"s\" 'a\\'b' # c" << "{Q:`t`} {S:\"s\"} {S:'a\\'b'} {C:# c}";
        QTest::newRow("MySQL hex and key words") << my << "0x1F LIMIT GROUP_CONCAT" << "{N:0x1F} {K:LIMIT} {F:GROUP_CONCAT}";

        // A doubled ]] stands for one bracket inside the name and does not end it. The N prefix is
        // styled with its string.
        QTest::newRow("SQL Server brackets, variables, national strings")
            << ms << "[My ]]T] @@ROWCOUNT @n N'è' TOP" << "{Q:[My ]]T]} {F:@@ROWCOUNT} @n {S:N'è'} {K:TOP}";
        QTest::newRow("SQL Server nested comments") << ms << "/* a /* b */ c */ x" << "{C:/* a /* b */ c */} x";
        // In 1--2 a digit follows the dashes, so they are operators; the second pair has a blank
        // after it and starts a comment.
        QTest::newRow("MySQL double dash needs a blank to comment")
            << my << "1--2 -- c" << "{N:1}{O:--}{N:2} {C:-- c}";
        QTest::newRow("SQL Server brackets over lines") << ms << "[a\nb] GETDATE" << "{Q:[a}\n{Q:b]} {F:GETDATE}";

        QTest::newRow("InterBase key words and functions")
            << ib << "SUSPEND GEN_ID RDB$DB_KEY \"Q\"" << "{K:SUSPEND} {F:GEN_ID} {K:RDB$DB_KEY} {Q:\"Q\"}";
        QTest::newRow("InterBase does not know LIMIT") << ib << "LIMIT" << "LIMIT";
    }
    void stylesEachDialect()
    {
        QFETCH(SqlDialect, dialect);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        SqlTokenizer tokenizer(dialect);
        QCOMPARE(render(tokenizer, text), expected);
    }

    void everyDialectHasItsOwnWordLists()
    {
        const SqlDialect dialects[] = {SqlDialect::sqlStandard, SqlDialect::sqlPostgres, SqlDialect::sqlMySQL,
                                       SqlDialect::sqlMSSQL2K, SqlDialect::sqlInterbase6};
        for (SqlDialect dialect : dialects) {
            // The sizes are lower bounds that catch an empty or cut-off list, so adding words does
            // not break the test.
            QVERIFY(ui::logic::sqlKeywords(dialect).size() > 150);
            QVERIFY(ui::logic::sqlFunctions(dialect).size() > 40);
            QVERIFY(ui::logic::sqlKeywords(dialect).contains("select"));
            // Found despite the capital letter, so the lookup must ignore case.
            QVERIFY(ui::logic::sqlKeywords(dialect).contains("Where"));
        }
        // An accented letter must not be taken for its plain form.
        QVERIFY(!ui::logic::sqlKeywords(SqlDialect::sqlStandard).contains("sèlect"));
    }
};

QTEST_MAIN(TestSqlTokenizer)
#include "tst_sqltokenizer.moc"
