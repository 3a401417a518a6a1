/*
 * Pins the text helpers and the debug trace, mostly through tables: a function ending in _data
 * fills the rows, and its namesake runs once per row. Several helpers take no locale argument but
 * follow the default locale, so those tests set it from the row before the call and cleanup()
 * restores the C locale afterwards. The trace test also works on process-wide state: it swaps the
 * message handler for its own scope and changes the trace level.
 */
#include "support/debugtrace.h"
#include "support/textutils.h"

#include <QLocale>
#include <QTest>

using namespace support;

namespace {

const TDelimiterSet Space{' '};

// Captures what the trace category hands to the message handler, nothing else.
struct TraceCapture
{
    // Static because Qt's message handler is a plain function pointer and can carry no object. All
    // captures share this state, so only one may be alive at a time.
    static inline QStringList messages;
    static inline QtMessageHandler previous = nullptr;
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QLatin1String(context.category) == QLatin1String("quillon.trace"))
            messages.append(message);
        else if (previous)
            previous(type, context, message);
    }
    TraceCapture()
    {
        messages.clear();
        previous = qInstallMessageHandler(handler);
    }
    // Runs also when a failed QCOMPARE returns early from the test, so the handler never outlives
    // it.
    ~TraceCapture() { qInstallMessageHandler(previous); }
};

} // namespace

class TestTextUtils : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void removesControlCharactersOnly()
    {
        QCOMPARE(RemoveControlChars(u"a\tb\r\nc"_qs), u"abc"_qs);
        // Only codes below U+0020 go, the embedded null included; U+007F and the no-break space
        // stay.
        QCOMPARE(RemoveControlChars(u"\u0000x\u001fy\u007f\u00a0z"_qs), u"xy\u007f\u00a0z"_qs);
        // The second argument is a set of characters, not a substring: "-_" never occurs in the
        // text, yet both characters go.
        QCOMPARE(RemoveChars(u"a-b_c-d"_qs, u"-_"_qs), u"abcd"_qs);
        QCOMPARE(RemoveChars(u"aAbB"_qs, u"a"_qs), u"AbB"_qs);  // exact, not case-insensitive
    }

    // Blank here means made of filler: spaces, the locale's date separator, underscore, pilcrow
    // and thorn. A tab is not filler, and an underscore in first place makes the text count as
    // filled.
    void isBlankText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << "it_IT" << "" << true;
        QTest::newRow("three spaces") << "it_IT" << "   " << true;
        QTest::newRow("spaces and slashes") << "it_IT" << " / /" << true;
        QTest::newRow("slash first") << "it_IT" << "/ " << true;
        QTest::newRow("underscore alone") << "it_IT" << "_" << false;
        QTest::newRow("two underscores") << "it_IT" << "__" << false;
        QTest::newRow("underscore after a space") << "it_IT" << " _" << true;
        QTest::newRow("pilcrow and thorn") << "it_IT" << u" \u00b6\u00fe"_qs << true;
        QTest::newRow("thorn first") << "it_IT" << u"\u00fe "_qs << true;
        QTest::newRow("a letter") << "it_IT" << " x" << false;
        QTest::newRow("tab alone") << "it_IT" << "\t" << false;
        QTest::newRow("space and tab") << "it_IT" << " \t" << false;
        // The separator follows the locale: a dot under German, no longer a slash.
        QTest::newRow("dot under German") << "de_DE" << " . ." << true;
        // The same text is blank under Italian; here the slash is no separator and counts as
        // content.
        QTest::newRow("slash under German") << "de_DE" << "/ " << false;
        QTest::newRow("dot under Italian") << "it_IT" << " ." << false;
        QTest::newRow("dash under Dutch") << "nl_NL" << "- -" << true;
    }
    void isBlankText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(IsBlankText(text), blank);
    }

    void textBeforeChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");
        QTest::newRow("keeps the space before the bar") << "gg | giorni" << "gg ";
        // A missing bar yields an empty text, not the whole one, so the result alone cannot tell
        // this case from a bar in first place.
        QTest::newRow("no bar gives nothing") << "abc" << "";
        QTest::newRow("bar first") << "|abc" << "";
        QTest::newRow("first of two bars") << "a|b|c" << "a";
    }
    void textBeforeChar()
    {
        QFETCH(QString, text);
        QFETCH(QString, before);
        QCOMPARE(TextBeforeChar(text, u'|'), before);
    }

    void startsAndEndsWithTextIgnoringCase_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("affix");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("ends");
        // The same rows run under both locales, since their results must not depend on it. The
        // locale goes into the row name to keep the names distinct.
        for (const char *locale : {"C", "it_IT"}) {
            // Returns the row by reference so that the caller can stream the remaining columns
            // after the locale.
            auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s %s", locale, name) << QString::fromLatin1(locale); };
            row("comment mark") << "-- x" << "--" << true << false;
            row("keyword in other case") << "SELECT" << "sel" << true << false;
            row("whole word") << "select" << "SELECT" << true << true;
            row("empty text") << "" << "--" << false << false;
            // An empty affix matches every text here, the empty one too.
            row("empty affix") << "abc" << "" << true << true;
            row("both empty") << "" << "" << true << true;
            row("trailing space") << "abc " << " " << false << true;
            row("affix longer than text") << "ab" << "abc" << false << false;
            row("accents count") << u"\u00e9t\u00e9"_qs << "ete" << false << false;
            row("accented letter in other case") << u"\u00c9T\u00c9"_qs << u"\u00e9t\u00e9"_qs << true << true;
        }
        // The locale's own case rules: dotted capital I is the capital of i in Turkish only.
        QTest::newRow("Turkish dotted I") << "tr_TR" << u"\u0130stanbul"_qs << "ist" << true << false;
        QTest::newRow("Turkish dotless i") << "tr_TR" << "ISTANBUL" << u"\u0131st"_qs << true << false;
    }
    void startsAndEndsWithTextIgnoringCase()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, affix);
        QFETCH(bool, starts);
        QFETCH(bool, ends);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(StartsWithText(text, affix), starts);
        QCOMPARE(EndsWithText(text, affix), ends);
    }

    void extractsWords_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Positions count from 1, which leaves 0 free to mean that there is no such word.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("word");
        const QString statement = u"  select * from t"_qs;
        QTest::newRow("first word after blanks") << 1 << statement << 3 << "select";
        // The words are select, *, from and t. Two blanks, then 6 + 1 + 1 + 1 + 4 + 1 characters,
        // put the t at 17.
        QTest::newRow("last word") << 4 << statement << 17 << "t";
        QTest::newRow("n = 0") << 0 << statement << 0 << "";
        QTest::newRow("negative n") << -1 << statement << 0 << "";
        QTest::newRow("beyond the last word") << 5 << statement << 0 << "";
        QTest::newRow("delimiters only") << 1 << "    " << 0 << "";
        QTest::newRow("empty text") << 1 << "" << 0 << "";
        QTest::newRow("word at the very start") << 1 << "ab  c" << 1 << "ab";
        // U+0120 has the low byte of a space and still belongs to the word.
        QTest::newRow("wide character never splits") << 1 << u" a\u0120b c"_qs << 2 << u"a\u0120b"_qs;
    }
    void extractsWords()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, word);
        QCOMPARE(WordPosition(n, text, Space), position);
        QCOMPARE(ExtractWord(n, text, Space), word);
    }

    void delimiterSetHoldsOneByteCodesOnly()
    {
        TDelimiterSet set = TDelimiterSet::fromChars(u" ,\u00ff\u0120"_qs);
        QVERIFY(set.contains(u' '));
        QVERIFY(set.contains(u','));
        QVERIFY(set.contains(QChar(0xff)));
        // The low byte of U+0120 is 0x20, and the space is in the set: a lookup that cut the code
        // to one byte would wrongly find it.
        QVERIFY(!set.contains(QChar(0x120)));
        QVERIFY(!set.contains(u'x'));
        // The parentheses keep the macro from splitting its arguments at the commas inside the
        // braces.
        QCOMPARE(set, (TDelimiterSet{' ', ',', 0xff}));
        QCOMPARE(TDelimiterSet({QChar(u'\t')}), TDelimiterSet({9}));
    }

    // The width is a minimum: padding goes on the right, longer text stays whole, and a width of
    // zero or less changes nothing. AlignText, by contrast, also cuts.
    void padsAndRepeats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        QTest::newRow("shorter") << "abc" << 5 << "abc  ";
        QTest::newRow("longer is never cut") << "abcdef" << 5 << "abcdef";
        QTest::newRow("exact") << "abcde" << 5 << "abcde";
        QTest::newRow("width 0") << "abc" << 0 << "abc";
        QTest::newRow("negative width") << "abc" << -3 << "abc";
        QTest::newRow("empty text") << "" << 2 << "  ";
    }
    void padsAndRepeats()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, padded);
        QCOMPARE(PadRight(u' ', text, width), padded);
        QCOMPARE(RepeatChar(u'*', width), width > 0 ? QString(width, u'*') : QString());
    }

    // The sign of the width picks the side and its magnitude is the exact length of the result.
    // Positive keeps the start of the text and fills after it; negative keeps the end and fills in
    // front.
    void alignsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("aligned");
        QTest::newRow("right-aligned number") << "42" << -10 << " " << "        42";
        QTest::newRow("left-aligned number") << "42" << 10 << " " << "42        ";
        QTest::newRow("cut on the right") << "abcdef" << 3 << " " << "abc";
        QTest::newRow("cut on the left") << "abcdef" << -3 << " " << "def";
        QTest::newRow("width 0") << "abc" << 0 << " " << "";
        QTest::newRow("empty fill pads with spaces") << "ab" << -4 << "" << "  ab";
        // The fill is added whole until the width is reached: x, xab, xabab, then cut to four
        // characters.
        QTest::newRow("long fill overshoots then is cut") << "x" << 4 << "ab" << "xaba";
        // Filled in front the text grows to ababx, and the cut keeps its last four characters.
        QTest::newRow("long fill in front") << "x" << -4 << "ab" << "babx";
        QTest::newRow("exact width") << "abc" << -3 << "." << "abc";
    }
    void alignsText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, fill);
        QFETCH(QString, aligned);
        QCOMPARE(AlignText(text, width, fill), aligned);
    }

    // When the arguments do not fit the format, nothing is raised: the result is the format itself
    // with each plain %s turned into one space and any other placeholder left as written.
    void formatSafe_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("result");
        const QString warning = u"(ora di inizio \"%s\" probabilmente errata!)"_qs;
        QTest::newRow("one text") << warning << QStringList{"30/12/1899"} << "(ora di inizio \"30/12/1899\" probabilmente errata!)";
        QTest::newRow("two texts and a percent") << "%s: %s 100%%" << QStringList{"a", "b"} << "a: b 100%";
        QTest::newRow("extra argument ignored") << "[%s]" << QStringList{"a", "b"} << "[a]";
        QTest::newRow("width and precision") << "[%5s|%-5s|%.2s]" << QStringList{"ab", "cd", "efgh"} << "[   ab|cd   |ef]";
        // An explicit index also moves the running position: after %0:s the plain %s takes
        // argument 1, hence the final b.
        QTest::newRow("indexes") << "%1:s %0:s %s" << QStringList{"a", "b"} << "b a b";
        // The one argument at hand is dropped as well: both placeholders become a space, which
        // next to the spaces around "and" gives two on each side.
        QTest::newRow("missing argument") << "%s and %s" << QStringList{"a"} << "  and  ";
        QTest::newRow("wrong kind") << "\"%s\" %d" << QStringList{"a"} << "\" \" %d";
        QTest::newRow("malformed placeholder") << "%s %q" << QStringList{"a"} << "  %q";
        QTest::newRow("trailing percent") << "%s 5%" << QStringList{"a"} << "  5%";
        QTest::newRow("star width") << "%*s" << QStringList{"3", "a"} << "%*s";
        // Indexes count from 0, so 3 lies beyond the single argument. This is no plain %s, so it
        // stays.
        QTest::newRow("index out of range") << "%3:s" << QStringList{"a"} << "%3:s";
        QTest::newRow("no placeholders") << "plain" << QStringList{} << "plain";
    }
    void formatSafe()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, args);
        QFETCH(QString, result);
        QCOMPARE(FormatSafe(format, args), result);
    }

    void debugTraceSendsTextUnchangedWhileLevelPositive()
    {
        TraceCapture capture;
        // The %s, the line break and the character outside the basic plane would show any
        // formatting, trimming or narrowing on the way to the handler.
        const QString text = u"TABLE_NAME=\"Ordini\"  RecordCount=12\t%s \u00e8 \U0001F600 \n"_qs;
        DebugTrace(text);
        QCOMPARE(TraceCapture::messages, QStringList{text});

        // Zero and negative levels both silence the trace. The level is global, so it goes back to
        // 1 before the last call, which also leaves tracing on afterwards.
        DebugTraceLevel = 0;
        DebugTrace(u"silent"_qs);
        DebugTraceLevel = -3;
        DebugTrace(u"silent"_qs);
        DebugTraceLevel = 1;
        // A null text still produces a message: the level decides, not the content.
        DebugTrace(QString());
        QCOMPARE(TraceCapture::messages, (QStringList{text, QString()}));
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
