/*
 * Checks the statement rules with plain function calls, without a window or a database: whether
 * Open and Exec skip, run or ask, which lines survive the removal of comment lines, how the log
 * line reads and how wide a grid column becomes. A slot whose name ends in _data fills a table,
 * and the slot of the same name runs once per row and fetches the values by column name, so names
 * and types must agree between the two. The expected values are literals, so a changed rule or
 * text shows up as a named row.
 */
#include "logic/columnwidths.h"
#include "logic/execlog.h"
#include "logic/statementcheck.h"

#include <QTest>

using logic::RunCommand;
using logic::RunVerdict;

// Lets addColumn and QFETCH carry the enum through a QVariant. The macro has to stand at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(logic::RunVerdict)

class TestStatementLogic : public QObject
{
    Q_OBJECT
private slots:
    // Open and Exec mirror each other. A first word SELECT gives Run for Open and Ask for Exec,
    // another first word gives Ask and Run, and a text with nothing but blanks gives Skip for
    // both.
    void openAndExecDecideFromTheFirstWord_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<RunVerdict>("open");
        QTest::addColumn<RunVerdict>("exec");
        const auto Skip = RunVerdict::Skip;
        const auto Run = RunVerdict::Run;
        const auto Ask = RunVerdict::Ask;

        QTest::newRow("empty editor") << QStringList{} << Skip << Skip;
        QTest::newRow("empty lines, spaces, tabs") << QStringList{"", "   ", "\t", " \t "} << Skip << Skip;
        // The underscore passes as blank behind the other mark here, but makes a word when it
        // comes first, as the next row shows.
        QTest::newRow("blank marks only") << QStringList{" \u00B6_\u00FE"} << Skip << Skip;
        QTest::newRow("underscore first is not blank") << QStringList{"_"} << Ask << Run;
        QTest::newRow("upper-case select") << QStringList{"SELECT * FROM t"} << Run << Ask;
        QTest::newRow("lower-case select") << QStringList{"select * from t"} << Run << Ask;
        QTest::newRow("spaces and parenthesis first") << QStringList{"   (SELECT 1)"} << Run << Ask;
        QTest::newRow("select after a tab on its own line") << QStringList{"\t", "select", "1"} << Run << Ask;
        // The asterisk is not a separator, so the first word is "SELECT*" and does not match
        // SELECT.
        QTest::newRow("asterisk glued to select") << QStringList{"SELECT* FROM t"} << Ask << Run;
        // Just the first word is looked at. A WITH query returns rows and still makes Open ask.
        QTest::newRow("with, select later") << QStringList{"WITH x AS (SELECT 1)", "SELECT * FROM x"} << Ask << Run;
        QTest::newRow("plain command") << QStringList{"update t set a = 1"} << Ask << Run;
        // A text of comments is not a blank one: there is no SELECT in it, so Open asks and Exec
        // runs.
        QTest::newRow("comment lines only") << QStringList{"-- one", "  -- two"} << Ask << Run;
        QTest::newRow("whole block comment, then select")
            << QStringList{"/* note */", "SELECT 1"} << Ask << Run;
        QTest::newRow("block comment closed on a text line")
            << QStringList{"/* note", "b */", "SELECT 1"} << Ask << Run;
        QTest::newRow("select before an opening marker")
            << QStringList{"SELECT 1 /*", "end */"} << Ask << Run;
        QTest::newRow("line comment holding an opening marker")
            << QStringList{"-- see /* here", "SELECT 1"} << Ask << Run;
        QTest::newRow("line comment glued to select, then select")
            << QStringList{"--SELECT 1", "select 2"} << Run << Ask;
        QTest::newRow("block comment then select") << QStringList{"/*", "x", "*/", "", "select 1"} << Ask << Run;
        QTest::newRow("accented letter in the word") << QStringList{"s\u00E9lect 1"} << Ask << Run;
        // Unicode upper-casing turns U+017F into S, which would make this SELECT. The row demands
        // that it stays another word.
        QTest::newRow("long s folds to S outside ASCII only") << QStringList{"\u017Felect 1"} << Ask << Run;
        // The no-break space lies outside the separator set, so it becomes part of the word and
        // SELECT is not recognised.
        QTest::newRow("no-break space first") << QStringList{"\u00A0SELECT 1"} << Ask << Run;
        QTest::newRow("quoted select") << QStringList{"\"select\" 1"} << Run << Ask;
        QTest::newRow("selected is another word") << QStringList{"selected"} << Ask << Run;
    }
    void openAndExecDecideFromTheFirstWord()
    {
        QFETCH(QStringList, lines);
        QFETCH(RunVerdict, open);
        QFETCH(RunVerdict, exec);

        const logic::RunDecision forOpen = logic::decideStatementRun(RunCommand::Open, lines);
        QCOMPARE(forOpen.verdict, open);
        // The question has to be empty for Run and Skip, not just left unused.
        QCOMPARE(forOpen.question, open == RunVerdict::Ask ? logic::openQuestionText() : QString());

        const logic::RunDecision forExec = logic::decideStatementRun(RunCommand::Exec, lines);
        QCOMPARE(forExec.verdict, exec);
        QCOMPARE(forExec.question, exec == RunVerdict::Ask ? logic::execQuestionText() : QString());
    }

    void questionTextsAreExact()
    {
        // StatementsTest::checkBeforeRun holds the same three texts as literals, so a change of
        // wording touches both places.
        QCOMPARE(logic::questionTitle(), QStringLiteral("Domanda"));
        QCOMPARE(logic::openQuestionText(), QStringLiteral("Non sembra una istruzione SELECT, sei sicuro di voler fare OPEN?"));
        QCOMPARE(logic::execQuestionText(), QStringLiteral("Sembra una istruzione SELECT, sei sicuro di voler fare EXEC?"));
    }

    void wordSeparatorsAreTheFortyEightCodes()
    {
        const support::TDelimiterSet &set = logic::statementWordSeparators();
        const QString punctuation = QStringLiteral("\"'(),./:;[\\]`{}");
        int members = 0;
        for (int code = 0; code < 256; ++code) {
            // Codes 0 to 32 are 33 members and the punctuation adds 15, which makes the 48 checked
            // after the loop.
            const bool expected = code <= 32 || punctuation.contains(QChar(code));
            QVERIFY2(set.contains(code) == expected, qPrintable(QString::number(code)));
            members += set.contains(code) ? 1 : 0;
        }
        QCOMPARE(members, 48);
        // A code unit above U+00FF whose low byte is a separator still belongs to the word.
        QCOMPARE(logic::statementFirstWord({"sel\u0120ect x"}), QStringLiteral("SEL\u0120ECT"));
    }

    // A kept line is followed by CR LF, the last one included. Whole lines are dropped or kept,
    // never cut: the text before an opening marker goes with its line, and the text after a
    // closing marker stays together with the marker.
    void commentLinesAreLeftOut_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QStringList{} << "";
        QTest::newRow("blank and dash lines dropped, others kept untrimmed")
            << QStringList{"  SELECT 1  ", "", " \t ", "-- c", "\t--d", "FROM t"} << "  SELECT 1  \r\nFROM t\r\n";
        QTest::newRow("dashes after text stay") << QStringList{"a -- b"} << "a -- b\r\n";
        QTest::newRow("both markers on one line") << QStringList{"a /* b */ c"} << "a /* b */ c\r\n";
        // Both markers on a line keep it whatever their order, and no block is opened.
        QTest::newRow("both markers in reverse order") << QStringList{"*/ x /*"} << "*/ x /*\r\n";
        QTest::newRow("opening line dropped whole, closing line kept whole")
            << QStringList{"x /*", "y", "z */ w", "v"} << "z */ w\r\nv\r\n";
        // The second opening marker is swallowed by the first block, so the first closing marker
        // ends it.
        QTest::newRow("no nesting") << QStringList{"/*", "/*", "*/", "a"} << "*/\r\na\r\n";
        // The line closes the block and is still dropped for its leading dashes, so "a" is the
        // first line kept.
        QTest::newRow("closing line beginning with dashes") << QStringList{"/*", "-- */", "a"} << "a\r\n";
        // The dashes drop the line but do not hide the marker in it: the block opens and takes "a"
        // with it.
        QTest::newRow("dash line opens a block") << QStringList{"-- /*", "a", "*/"} << "*/\r\n";
        // Quotes give no protection. The marker in the literal opens a block that nothing closes,
        // and the whole text is lost.
        QTest::newRow("markers inside quotes count") << QStringList{"SELECT '/*'", "x"} << "";
        QTest::newRow("comment never closed") << QStringList{"a", "/*", "b"} << "a\r\n";
    }
    void commentLinesAreLeftOut()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        QCOMPARE(logic::GetSQLWithoutComments(lines), expected);
    }

    void execLogLineShowsCountAndClockTime_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("Sql eseguito. RowsAffected= ");
        QTest::newRow("three rows in 1.25 s") << qint64(3) << qint64(1250) << "it_IT"
                                              << head + "3.  Tempo impiegato: 00:00:01,250";
        QTest::newRow("no rows, no time") << qint64(0) << qint64(0) << "it_IT" << head + "0.  Tempo impiegato: 00:00:00,000";
        QTest::newRow("negative count") << qint64(-1) << qint64(61001) << "it_IT"
                                        << head + "-1.  Tempo impiegato: 00:01:01,001";
        // 3723004 ms is 3600000 + 120000 + 3000 + 4, hence 01:02:03,004.
        QTest::newRow("no digit grouping") << qint64(1234567) << qint64(3723004) << "it_IT"
                                           << head + "1234567.  Tempo impiegato: 01:02:03,004";
        // The count exceeds what 32 bits can hold. The "C" locale still gets a comma before the
        // milliseconds: that comma does not follow the locale.
        QTest::newRow("beyond 32 bits") << qint64(5000000000) << qint64(10) << "C"
                                        << head + "5000000000.  Tempo impiegato: 00:00:00,010";
        QTest::newRow("exactly a day") << qint64(1) << qint64(86400000) << "it_IT" << head + "1.  Tempo impiegato: 00:00:00,000";
        // The time is a clock reading that starts again after a day. 90061001 - 86400000 leaves
        // 3661001 ms, which is 01:01:01,001.
        QTest::newRow("25 hours show 01") << qint64(1) << qint64(90061001) << "it_IT"
                                          << head + "1.  Tempo impiegato: 01:01:01,001";
        // The locale decides the separator between hours, minutes and seconds, while the comma
        // before the milliseconds stays.
        QTest::newRow("Finnish dot separator") << qint64(3) << qint64(1250) << "fi_FI"
                                               << head + "3.  Tempo impiegato: 00.00.01,250";
        QTest::newRow("Danish dot separator") << qint64(2) << qint64(3723004) << "da_DK"
                                              << head + "2.  Tempo impiegato: 01.02.03,004";
        // A twelve-hour clock would show this hour as 12 with an AM mark; the row expects a plain
        // 00.
        QTest::newRow("twelve-hour locale keeps the colon") << qint64(3) << qint64(1250) << "en_US"
                                                            << head + "3.  Tempo impiegato: 00:00:01,250";
    }
    void execLogLineShowsCountAndClockTime()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(logic::execLogLine(rows, elapsedMs, QLocale(locale)), expected);
    }

    void execLogLineUsesTheDefaultLocale()
    {
        // A default-constructed QLocale is a copy of the current default, which makes it the value
        // to restore.
        const QLocale saved;
        QLocale::setDefault(QLocale(QStringLiteral("fi_FI")));
        const QString line = logic::execLogLine(1, 1250);
        // Restored before the check, because a failing QVERIFY2 returns at once and would leave
        // the Finnish default to the tests that follow.
        QLocale::setDefault(saved);
        QVERIFY2(line.endsWith(QLatin1String("00.00.01,250")), qPrintable(line));
    }

    // Hidden is decided first, then numeric, then the size. The sizes sit on both sides of the
    // steps: 4 and 5, 9 and 10, 19 and 20.
    void columnWidthFollowsKindAndSize_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("hidden keeps its width") << true << false << 30 << 77;
        QTest::newRow("hidden numeric keeps its width") << true << true << 0 << 77;
        QTest::newRow("numeric") << false << true << 0 << 50;
        QTest::newRow("numeric with a size") << false << true << 30 << 50;
        QTest::newRow("no size (date)") << false << false << 0 << 50;
        QTest::newRow("size 4") << false << false << 4 << 50;
        QTest::newRow("size 5") << false << false << 5 << 80;
        QTest::newRow("size 9") << false << false << 9 << 80;
        QTest::newRow("size 10") << false << false << 10 << 100;
        QTest::newRow("size 19") << false << false << 19 << 100;
        QTest::newRow("size 20") << false << false << 20 << 140;
        QTest::newRow("size 8192") << false << false << 8192 << 140;
    }
    void columnWidthFollowsKindAndSize()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, numeric);
        QFETCH(int, size);
        QFETCH(int, expected);
        // The 77 stands for the column's present width. It differs from the computed widths 50,
        // 80, 100 and 140, so a kept width cannot be mistaken for a computed one.
        QCOMPARE(logic::adjustedColumnWidth(77, hidden, numeric, size), expected);
    }
};

// No widget is created here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestStatementLogic)
#include "tst_statementlogic.moc"
