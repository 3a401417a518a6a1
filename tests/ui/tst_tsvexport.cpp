/*
 * Checks the tab-separated export in its two forms, a file and a text for the clipboard, down to
 * the exact bytes. Most tests feed the writer from an in-memory source that hands out its rows in
 * packets, so a result comes out whole only if the writer keeps fetching until there is nothing
 * left. The rest is about what must not happen: after a refused encoding, a failed write, a cancel
 * or a lost connection the old file keeps its content, and the tests that list the folder find no
 * stray file. A source remembers how far it was fetched, so tests that export twice mostly build a
 * second one.
 */
#include "dal/dberror.h"
#include "dal/rowstore.h"
#include "support/antistresscpu.h"
#include "ui/rowstoresource.h"
#include "logic/tsvexport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Rows as lists of texts, a null QString standing for NULL.
using Rows = QList<QStringList>;

// A result that arrives in packets, the way a data set fetches: rowCount() grows with each fetchMore,
// and a fetch can be made to fail.
class PacketSource : public logic::RowSource
{
public:
    // The first packet is available at once: three rows in packets of two start with rowCount() 2.
    // failingFetch is the number of the fetchMore() call that throws, counted from 1; the default
    // -1 matches no call.
    PacketSource(QStringList names, const Rows &rows, qsizetype packet, int failingFetch = -1)
        : m_names(std::move(names)), m_packet(packet), m_failingFetch(failingFetch)
    {
        for (const QStringList &row : rows) {
            std::vector<std::optional<std::string>> values;
            // A null QString becomes an empty optional, while a text that is empty but not null
            // stays a value. That keeps NULL and empty text apart, as a database does.
            for (const QString &value : row)
                values.push_back(value.isNull() ? std::nullopt : std::optional<std::string>(value.toStdString()));
            m_rows.push_back(std::move(values));
        }
        m_available = std::min<qsizetype>(m_packet, qsizetype(m_rows.size()));
    }

    // Nothing fetched yet: the first rows come with the first fetchMore.
    void startEmpty() { m_available = 0; }
    // Bytes a QString cannot carry, such as UTF-8 cut short.
    void setRawValue(qsizetype row, int column, std::string bytes) { m_rows.at(std::size_t(row)).at(std::size_t(column)) = std::move(bytes); }

    int columnCount() const override { return int(m_names.size()); }
    QString fieldName(int column) const override { return m_names.at(column); }
    // Counts the rows fetched so far, not the rows there are; a writer that took it for the total
    // would stop after the first packet.
    qsizetype rowCount() const override { return m_available; }
    bool isNull(qsizetype row, int column) const override { return !m_rows.at(std::size_t(row)).at(std::size_t(column)); }
    // The view points into m_rows, so it lasts only until that value is replaced or the source is
    // gone. NULL and empty text both give an empty view; isNull() tells them apart.
    std::string_view valueUtf8(qsizetype row, int column) const override
    {
        const auto &value = m_rows.at(std::size_t(row)).at(std::size_t(column));
        return value ? std::string_view(*value) : std::string_view();
    }
    bool fetchMore() override
    {
        // The call is counted before anything else, so the chosen call throws even if no rows are
        // left to fetch.
        if (++m_fetches == m_failingFetch)
            throw dal::DbError(dal::DbError::Kind::Statement, QStringLiteral("connessione persa"));
        if (m_available == qsizetype(m_rows.size()))
            return false;
        // The last packet may be short: 10000 rows in packets of 3000 become available as 3000,
        // 6000, 9000 and 10000, and the fetch after that returns false.
        m_available = std::min<qsizetype>(m_available + m_packet, qsizetype(m_rows.size()));
        return true;
    }

private:
    QStringList m_names;
    std::vector<std::vector<std::optional<std::string>>> m_rows;
    qsizetype m_packet;
    qsizetype m_available = 0;
    int m_fetches = 0;
    int m_failingFetch;
};

// A file that is missing or cannot be opened gives a marker text, so it cannot pass for an empty
// file in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening with WriteOnly cuts an existing file to nothing first. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Every throttle call pauses, on a clock that only moves forward, and each pause is counted; the
// shared instance is dropped afterwards so later tests get a fresh one on the real clock.
struct CountingThrottle
{
    // Static, because the clock and sleep functions are lambdas without captures. Two of these
    // objects alive at once would share the counters.
    static inline qint64 now = 0;
    static inline QList<quint32> pauses;
    CountingThrottle()
    {
        // Drops the instance that earlier tests may have used, so the test starts from a fresh
        // one.
        delete support::TAntiStressCpu::GetInstance(600);
        // A whole number of days in milliseconds. The LL is needed: the product is about 3.9
        // million million, far beyond 32 bits.
        now = 45473LL * 86400000;
        pauses.clear();
        // Each reading is 1000 later than the one before, so two readings are never equal.
        support::TAntiStressCpu::SetClock([] { return now += 1000; });
        // Notes the length asked for instead of sleeping, so the test can count pauses without
        // waiting for them.
        support::TAntiStressCpu::SetSleepFunction([](quint32 ms) { pauses.append(ms); });
    }
    ~CountingThrottle()
    {
        // The replacements are taken out before the instance is dropped, so whichever instance is
        // made next does not meet the test's clock.
        support::TAntiStressCpu::SetClock({});
        support::TAntiStressCpu::SetSleepFunction({});
        delete support::TAntiStressCpu::GetInstance(600);
    }
};

} // namespace

// Tests that only look at content share m_dir, each under its own file name. Those that list the
// folder afterwards make a private QTemporaryDir, where a file left by another test cannot confuse
// the listing.
class TestTsvExport : public QObject
{
    Q_OBJECT
private slots:
    // If this check fails, Qt Test skips the remaining tests, so they can take the folder for
    // granted.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The two layouts differ. In the file each value is followed by a tab, the last one too, and
    // each line ends in CR LF. On the clipboard tabs stand only between values and line ends only
    // between lines, so nothing trails the last value.
    void layoutsOfFileAndClipboard_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("clipboard");  // null: nothing to copy

        QTest::newRow("two rows") << QStringList{"ID", "NOME"} << Rows{{"1", "Anna"}, {"2", "Bruno"}}
                                  << QByteArray("ID\tNOME\t\r\n1\tAnna\t\r\n2\tBruno\t\r\n")
                                  << QStringLiteral("ID\tNOME\r\n1\tAnna\r\n2\tBruno");
        // Without rows the file still gets its line of names, while the clipboard text is null.
        QTest::newRow("no rows") << QStringList{"ID", "NOME"} << Rows{} << QByteArray("ID\tNOME\t\r\n") << QString();
        // A row of three NULLs shows the difference best: three tabs in the file, two on the
        // clipboard.
        QTest::newRow("NULLs are empty text")
            << QStringList{"A", "B", "C"} << Rows{{QString(), "x", QString()}, {QString(), QString(), QString()}, {"", "", "y"}}
            << QByteArray("A\tB\tC\t\r\n\tx\t\t\r\n\t\t\t\r\n\t\ty\t\r\n") << QStringLiteral("A\tB\tC\r\n\tx\t\r\n\t\t\r\n\t\ty");
        // Values are not quoted or escaped, so line ends inside them split the text: this file has
        // seven line feeds, yet linesWritten is 5, the names and four rows.
        QTest::newRow("separators inside values go unchanged")
            << QStringList{"T"} << Rows{{"a\tb"}, {"c\r\nd"}, {"e\nf\r"}, {"\"q\";'"}}
            << QByteArray("T\t\r\na\tb\t\r\nc\r\nd\t\r\ne\nf\r\t\r\n\"q\";'\t\r\n")
            << QStringLiteral("T\r\na\tb\r\nc\r\nd\r\ne\nf\r\r\n\"q\";'");
        QTest::newRow("values are not trimmed") << QStringList{"T", "U"} << Rows{{"  a  ", " "}}
                                                << QByteArray("T\tU\t\r\n  a  \t \t\r\n") << QStringLiteral("T\tU\r\n  a  \t ");
        // The expected bytes begin with the first name, so a byte-order mark at the front of the
        // file would fail here.
        QTest::newRow("non-ASCII names and values")
            << QStringList{"Città", "名前"} << Rows{{"Forlì €", "東京 😀"}}
            << QStringLiteral("Città\t名前\t\r\nForlì €\t東京 😀\t\r\n").toUtf8() << QStringLiteral("Città\t名前\r\nForlì €\t東京 😀");
        QTest::newRow("unnamed single column: no line end before the first row")
            << QStringList{""} << Rows{{"1"}, {"2"}} << QByteArray("\t\r\n1\t\r\n2\t\r\n") << QStringLiteral("1\r\n2");
        QTest::newRow("unnamed single column holding one NULL")
            << QStringList{""} << Rows{{QString()}} << QByteArray("\t\r\n\t\r\n") << QStringLiteral("");
    }
    void layoutsOfFileAndClipboard()
    {
        QFETCH(QStringList, names);
        QFETCH(Rows, rows);
        QFETCH(QByteArray, file);
        QFETCH(QString, clipboard);

        // Packets of two rows, so every result longer than one packet needs fetching to be whole.
        PacketSource forFile(names, rows, 2);
        const QString path = m_dir.filePath(QStringLiteral("layout.txt"));
        const logic::ExportResult result = logic::writeTabSeparatedFile(forFile, path, "UTF-8");
        QVERIFY2(result.ok, qPrintable(result.errorText));
        // One line for the names plus one for each row, whatever line ends the values contain.
        QCOMPARE(result.linesWritten, rows.size() + 1);
        QCOMPARE(readAll(path), file);

        // A new source, because the first one has been fetched to its end and would no longer test
        // fetching.
        PacketSource forClipboard(names, rows, 2);
        const QString text = logic::tabSeparatedClipboardText(forClipboard);
        QCOMPARE(text, clipboard);
        // QString treats null and empty as equal, so the comparison above would not notice if one
        // came in place of the other.
        QCOMPARE(text.isNull(), clipboard.isNull());
    }

    // The same exports over the real row store. One source serves both, which shows that writing
    // the file does not use the rows up.
    void rowStoreResultExportsWithNulls()
    {
        const dal::FieldList fields{{"ID", dal::FieldKind::Integer, 0}, {"NOME", dal::FieldKind::Text, 20}};
        dal::RowStore store;
        store.reset(fields);
        store.beginRow();
        store.addUtf8("1");
        store.addText(u"Anna");
        store.endRow();
        store.beginRow();
        store.addUtf8("2");
        // NULL in the last column: the file line ends in two tabs, one after each value, and the
        // clipboard line in one.
        store.addNull();
        store.endRow();
        logic::RowStoreSource source(fields, store);

        const QString path = m_dir.filePath(QStringLiteral("store.txt"));
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "UTF-8");
        QVERIFY2(result.ok, qPrintable(result.errorText));
        QCOMPARE(result.linesWritten, 3);
        QCOMPARE(readAll(path), QByteArray("ID\tNOME\t\r\n1\tAnna\t\r\n2\t\t\r\n"));
        QCOMPARE(logic::tabSeparatedClipboardText(source), QStringLiteral("ID\tNOME\r\n1\tAnna\r\n2\t"));
    }

    // A rowCount() of 0 is no proof of an empty result. The export has to fetch first, and here
    // sees 0, 2 and then 3 rows.
    void clipboardFetchesWhenNoRowIsThereYet()
    {
        PacketSource source({"A"}, Rows{{"1"}, {"2"}, {"3"}}, 2);
        source.startEmpty();
        QCOMPARE(source.rowCount(), 0);
        QCOMPARE(logic::tabSeparatedClipboardText(source), QStringLiteral("A\r\n1\r\n2\r\n3"));
    }

    void everyCharacterAtTheEdgesIsKept()
    {
        // A server can hand over bytes that are not UTF-8 (SQLite keeps what it was given): a sequence
        // cut short at the very end shows as a replacement character, as anywhere else in the text,
        // and a leading U+FEFF is a character of the name, not a byte-order mark.
        PacketSource source({QStringLiteral("\uFEFFID")}, Rows{{"x"}, {"y"}}, 1);
        // The first two of the three bytes of a euro sign. The row arrives with the second packet,
        // so the broken bytes are at the very end of the text.
        source.setRawValue(1, 0, "y\xE2\x82");
        const QString text = logic::tabSeparatedClipboardText(source);
        // The expected ending is decoded by Qt as well, so the test does not fix how many
        // replacement characters two stray bytes give.
        QCOMPARE(text, QStringLiteral("\uFEFFID\r\nx\r\ny") + QString::fromUtf8("\xE2\x82"));
        QVERIFY(text.endsWith(QChar::ReplacementCharacter));

        PacketSource forFile({QStringLiteral("\uFEFFID")}, Rows{{"x"}}, 1);
        const QString path = m_dir.filePath(QStringLiteral("edges.txt"));
        QVERIFY(logic::writeTabSeparatedFile(forFile, path, "ISO-8859-1").ok);
        // Latin-1 has no U+FEFF. The question mark proves that it was treated as a character of
        // the name; taken for a byte-order mark it would have vanished.
        QCOMPARE(readAll(path), QByteArray("?ID\t\r\nx\t\r\n"));
    }

    void throttleIsCalledAfterEveryValue()
    {
        const Rows rows{{"1", "a", QString()}, {"2", "b", "c"}};
        CountingThrottle throttle;
        PacketSource forFile({"A", "B", "C"}, rows, 1);
        QVERIFY(logic::writeTabSeparatedFile(forFile, m_dir.filePath(QStringLiteral("throttle.txt")), "UTF-8").ok);
        // Six pauses of 12 ms for two rows of three columns. The NULL counts like any other value
        // and the names add none. The parentheses matter: braces would make a list of the two
        // numbers 6 and 12.
        QCOMPARE(CountingThrottle::pauses, QList<quint32>(6, 12));

        // Starts the count again, so the clipboard's six pauses are not added to the file's.
        CountingThrottle::pauses.clear();
        PacketSource forClipboard({"A", "B", "C"}, rows, 1);
        QVERIFY(!logic::tabSeparatedClipboardText(forClipboard).isEmpty());
        QCOMPARE(CountingThrottle::pauses, QList<quint32>(6, 12));
    }

    void savingReplacesAnExistingFileWhole()
    {
        const QString path = m_dir.filePath(QStringLiteral("replace.txt"));
        QVERIFY(writeFile(path, QByteArray(10000, 'o')));
        PacketSource source({"A"}, Rows{{"1"}}, 10);
        QVERIFY(logic::writeTabSeparatedFile(source, path, "UTF-8").ok);
        // The new content is 8 bytes against 10000 before; writing over the old file without
        // cutting it would leave the rest of the old bytes behind.
        QCOMPARE(readAll(path), QByteArray("A\t\r\n1\t\r\n"));
    }

    void otherEncodingsMarkWhatTheyCannotHold_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("expected");
        // é is in all three, € only in Latin-9 and Windows-1252 (at different codes), the emoji in none.
        // A real NUL of the data stays a NUL.
        QTest::newRow("Latin-9") << QByteArray("ISO-8859-15") << QByteArray("N\t\r\n\xE9\xA4?") + '\0' + "x\t\r\n";
        // The NUL is added as a single char, because a QByteArray made from a plain literal ends
        // at the first NUL.
        QTest::newRow("Windows-1252") << QByteArray("windows-1252") << QByteArray("N\t\r\n\xE9\x80?") + '\0' + "x\t\r\n";
        // Three marks for two characters: one for the euro sign and two for the emoji, which is a
        // pair of UTF-16 units. The other two encodings give the emoji a single mark.
        QTest::newRow("Latin-1") << QByteArray("ISO-8859-1") << QByteArray("N\t\r\n\xE9???") + '\0' + "x\t\r\n";
    }
    void otherEncodingsMarkWhatTheyCannotHold()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, expected);
        PacketSource source({"N"}, Rows{{QStringLiteral("é€😀") + QChar(u'\0') + u'x'}}, 10);
        const QString path = m_dir.filePath(QStringLiteral("encoded.txt"));
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, encoding);
        QVERIFY2(result.ok, qPrintable(result.errorText));
        // Compared as hex text, so a mismatch shows each byte, the NUL and the non-ASCII ones
        // included.
        QCOMPARE(readAll(path).toHex(' '), expected.toHex(' '));
    }

    void localeEncodingIsUtf8OnThisDesktop()
    {
        // Qt switches a C or POSIX locale to UTF-8, and so does the export.
        QCOMPARE(logic::localeFileEncoding(), QByteArray("UTF-8"));
    }

    void unknownEncodingIsRefusedBeforeTouchingTheFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("unknown.txt"));
        QVERIFY(writeFile(path, "old"));
        PacketSource source({"A"}, Rows{{"1"}}, 10);
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "no-such-encoding");
        QVERIFY(!result.ok);
        // The message has to name the encoding that was refused, so the user can tell what to
        // change.
        QVERIFY2(result.errorText.contains(QLatin1String("no-such-encoding")), qPrintable(result.errorText));
        QCOMPARE(readAll(path), QByteArray("old"));
    }

    void failedSaveLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        // Failures that stop root too, since the tests may run as root.
        QTest::newRow("target is a directory") << QStringLiteral("adir") << QStringLiteral("directory");
        // No reason is given, and each text contains the empty one, so for this row only the path
        // in the message is checked.
        QTest::newRow("target under a regular file") << QStringLiteral("afile/out.txt") << QString();
    }
    void failedSaveLeavesTheOldFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("adir")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("afile")), "old"));
        // Taken before the export and compared at the end, so an extra file next to the target is
        // noticed as well as a lost one.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        PacketSource source({"A"}, Rows{{"1"}}, 10);
        const QString path = dir.filePath(target);
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "UTF-8");
        QVERIFY(!result.ok);
        // A failed export reports no lines, not even the line of names.
        QCOMPARE(result.linesWritten, 0);
        QVERIFY2(result.errorText.contains(path), qPrintable(result.errorText));
        QVERIFY2(result.errorText.contains(reason, Qt::CaseInsensitive), qPrintable(result.errorText));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("adir"))).isDir());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("afile"))), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void writeFailingMidwayLeavesTheOldFile()
    {
        // A file-size limit makes the kernel refuse the write part-way (EFBIG), for root as well.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QVERIFY(writeFile(path, "old content"));
        Rows rows;
        // About 4 MB of text, four times the limit set below, so the write is sure to run into it.
        for (int i = 0; i < 2000; ++i)
            rows.append({QString::number(i), QString(2000, u'v')});
        PacketSource source({"ID", "V"}, rows, 500);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The signal sent on passing the limit ends the process by default. Ignored, it lets the
        // write fail with an error that the export can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, to 1048576 bytes. A process without root rights may
        // raise it again up to the hard limit, but could not undo a lower hard limit.
        limited.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "UTF-8");
        // Restored before any check, because a failing QVERIFY leaves the function at once and the
        // limit would stay on for the tests that follow. The limit goes back before the signal
        // handler, so the default action cannot strike in between.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!result.ok);
        QVERIFY2(result.errorText.contains(QLatin1String("too large")), qPrintable(result.errorText));
        QCOMPARE(readAll(path), QByteArray("old content"));
        // Hidden files are listed too, so a temporary file with a leading dot would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.txt")});
    }

    void cancelAtAnyProgressCallKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("cancelAtCall");  // 1-based; 0 answers every call with "go on"
        QTest::newRow("first call") << 1;
        QTest::newRow("a middle call") << 3;
        // After every row is written and fetchMore has nothing left: the press that comes in the
        // last moment before the file takes its name.
        QTest::newRow("last call, every row already written") << -1;
        QTest::newRow("never") << 0;
    }
    void cancelAtAnyProgressCallKeepsTheOldFile()
    {
        QFETCH(int, cancelAtCall);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cancel.txt"));
        QVERIFY(writeFile(path, "old"));
        Rows rows;
        for (int i = 0; i < 10000; ++i)
            rows.append({QString::number(i)});

        // A dry run counts the calls, so "last" is known without reading the writer's stepping.
        int calls = 0;
        {
            PacketSource counting({"A"}, rows, 3000);
            QTemporaryDir scratch;
            logic::writeTabSeparatedFile(counting, scratch.filePath(QStringLiteral("x")), "UTF-8",
                                         [&calls](qsizetype) { return ++calls, true; });
        }
        // With fewer than four calls, the third would not be a middle one.
        QVERIFY(calls >= 4);
        // A stopAt of 0 matches no call, because the counter below is raised before it is compared
        // and so starts at 1.
        const int stopAt = cancelAtCall < 0 ? calls : cancelAtCall;

        PacketSource source({"A"}, rows, 3000);
        int call = 0;
        qsizetype lastRowsDone = -1;
        const logic::ExportResult result =
            logic::writeTabSeparatedFile(source, path, "UTF-8", [&](qsizetype rowsDone) {
                lastRowsDone = rowsDone;
                return ++call != stopAt;
            });
        if (stopAt == 0) {
            QVERIFY(result.ok);
            // 10000 rows and the line of names.
            QCOMPARE(readAll(path).count('\n'), 10001);
        } else {
            QVERIFY(!result.ok);
            // A cancel is told apart from a failure: ok is false in both, but here cancelled is
            // set and there is no error text to show.
            QVERIFY(result.cancelled);
            QVERIFY(result.errorText.isEmpty());
            // After the refusal the writer must not ask again; one more call would make the count
            // larger than stopAt.
            QCOMPARE(call, stopAt);
            if (cancelAtCall < 0)
                QCOMPARE(lastRowsDone, 10000);
            QCOMPARE(readAll(path), QByteArray("old"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cancel.txt")});
    }

    void fetchFailureLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fetch.txt"));
        QVERIFY(writeFile(path, "old"));
        // Packets of one row, failing at the second fetch: the first row is there, the first fetch
        // brings the second, and the next one throws with the third still to come.
        PacketSource source({"A"}, Rows{{"1"}, {"2"}, {"3"}}, 1, 2);
        const logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "UTF-8");
        QVERIFY(!result.ok);
        // The file export catches the exception and passes its message on unchanged in the result.
        QCOMPARE(result.errorText, QStringLiteral("connessione persa"));
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fetch.txt")});

        PacketSource forClipboard({"A"}, Rows{{"1"}, {"2"}, {"3"}}, 1, 2);
        // The clipboard function has no result object to carry an error, so the exception reaches
        // its caller, who has to catch it.
        QVERIFY_THROWS_EXCEPTION(dal::DbError, logic::tabSeparatedClipboardText(forClipboard));
    }

private:
    QTemporaryDir m_dir;
};

// Runs with a QCoreApplication and no display. That is enough because the clipboard function just
// returns a text; a test that used the real clipboard would need another main.
QTEST_GUILESS_MAIN(TestTsvExport)
#include "tst_tsvexport.moc"
