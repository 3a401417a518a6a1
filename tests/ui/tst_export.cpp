/*
 * Drives the main window's Save result and Copy commands over real query results and compares the
 * file bytes, the clipboard text and the log with exact expected values. A test opens its
 * statement through openInGrid, queues the answers to the coming dialogs in the window's prompts,
 * calls the command and then checks what it left, including after errors and cancels. Settings and
 * the temporary folder are renewed before each test, but the clipboard belongs to the whole
 * process, so tests that expect it unchanged first put a known text there.
 */
#include "tests/testlib/metadatawindow.h"
#include "tests/testlib/progresswatcher.h"
#include "ui/application.h"
#include "logic/tsvexport.h"

#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The marker keeps a file that cannot be opened from passing for an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// What the file must hold for that text: the user's locale encoding.
QByteArray inFileEncoding(const QString &text)
{
    QStringEncoder encoder(logic::localeFileEncoding().constData());
    return encoder(text);
}

dal::ParamList sqliteAt(const QString &path)
{
    return testservers::sqliteFile(path, true);
}

} // namespace

// Save result and Copy of the main window over what the grid shows.
class ExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void workedExample();
    void emptyResult();
    void valuesGoUnchanged_data();
    void valuesGoUnchanged();
    void columnsInTheGridsOrder();
    void afterTablesAndFields();
    void saveIntoADirectoryIsReported();
    void failureWhileFetchingKeepsTheOldFile();
    void nothingBoundDoesNothing();
    void cancelledSaveKeepsTheOldFile_data() { addLongResultRows(); }
    void cancelledSaveKeepsTheOldFile();
    void cancelledCopyKeepsTheClipboard_data() { addLongResultRows(); }
    void cancelledCopyKeepsTheClipboard();

private:
    // 20,000 rows: forty packets, so a cancel lands half-way.
    static constexpr int LongRows = 20000;
    // Both statements give rows 1 to 20000 with the same labels. The SQLite recursion goes on
    // while x < 20000, so the step from 19999 adds 20000 and is the last; generate_series includes
    // its upper bound.
    static void addLongResultRows()
    {
        QTest::addColumn<QString>("driverId");
        QTest::addColumn<QString>("sql");
        QTest::newRow("SQLite") << "SQLite"
                                << QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                                  "SELECT x, 'riga ' || x AS label FROM c").arg(LongRows);
        QTest::newRow("PG") << "PG" << QStringLiteral("SELECT x, 'riga ' || x AS label FROM generate_series(1, %1) AS x").arg(LongRows);
    }
    QString openLongResult(ConnectedWindow &w, const QString &driverId, const QString &sql)
    {
        return openInGrid(w, driverId,
                          driverId == QLatin1String("PG") ? testservers::postgres() : sqliteAt(m_dir->filePath(QStringLiteral("long.sdb"))),
                          sql);
    }

    // Connects to a SQLite file of this test function and opens the statement in the grid.
    QString openInGrid(ConnectedWindow &w, const QString &driverId, const dal::ParamList &params, const QString &sql)
    {
        // Failures come back as text, and success as an empty string, because a QVERIFY here would
        // leave only this helper and not the test; callers check the text with QVERIFY2, which
        // prints it.
        if (const QString problem = w.connectTo(driverId, params); !problem.isEmpty())
            return problem;
        w.dataSource().setDataSet(&w.qry());
        w.qry().setSql({sql});
        if (const auto error = dbErrorOf([&] { w.qry().open(); }))
            return error->message();
        return {};
    }
    QString openSqlite(ConnectedWindow &w, const QString &sql)
    {
        return openInGrid(w, QStringLiteral("SQLite"), sqliteAt(m_dir->filePath(QStringLiteral("export.sdb"))), sql);
    }

    IsolatedSettings m_settings;
    // init replaces it before each test function and data row; the old folder is deleted with its
    // object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ExportTest::initTestCase()
{
    ui::setUpApplication();
    testservers::exportClientEnvironment();
}

void ExportTest::init()
{
    m_settings.reset();
    m_dir = std::make_unique<QTemporaryDir>();
}

void ExportTest::workedExample()
{
    ConnectedWindow w;
    const QString problem = openSqlite(w, "SELECT 1 AS ID, 'Anna' AS NOME UNION ALL SELECT 2, 'Bruno'");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString path = m_dir->filePath(QStringLiteral("risultato.txt"));

    // Answers are queued before the command runs, because the dialog is opened and answered inside
    // the call.
    w.prompts.expectSaveFile(path);
    w.window().actSaveResultExecute();
    QVERIFY(w.prompts.allAnswered());
    const ScriptedPrompts::Question asked = w.prompts.questions().constFirst();
    QCOMPARE(asked.title, QStringLiteral("Salva file..."));
    QCOMPARE(asked.text, QStringLiteral("File di testo (*.txt);;File CSV (*.csv);;Tutti i file (*.*)"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("txt"));
    // A saved line ends every field with a TAB, the last included, then CR LF.
    QCOMPARE(fileBytes(path), QByteArray("ID\tNOME\t\r\n1\tAnna\t\r\n2\tBruno\t\r\n"));
    // The save counts the header as a line: two records make 3.
    QCOMPARE(w.logMessages(), QStringList({QStringLiteral("Salvate 3 righe in \"%1\" come testo separato da TAB.").arg(path)}));
    // Rows count from 0, so the save leaves the cursor on the last record.
    QCOMPARE(w.qry().currentRow(), 1);

    // The next save proposes the file just written; a cancelled dialog writes and logs nothing.
    w.prompts.expectSaveFile(QString());
    // The empty name queued above plays a dialog closed without a choice.
    w.window().actSaveResultExecute();
    QCOMPARE(w.prompts.questions().at(1).proposedName, path);
    QCOMPARE(w.logMessages().size(), 1);

    // Back to the first record, so the checks below show that the copy itself moved to the last
    // one.
    w.qry().first();
    w.clearLog();
    w.window().actCopyToClipboardExecute();
    // Unlike the file, the clipboard text has no TAB after the last field and no CR LF after the
    // last row, and the logged count leaves the header out.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ID\tNOME\r\n1\tAnna\r\n2\tBruno"));
    QCOMPARE(w.logMessages(), QStringList({"Copiato negli appunti 2 righe."}));
    QCOMPARE(w.qry().currentRow(), 1);
    QCOMPARE(w.grid().currentIndex().row(), 1);
    QVERIFY(w.action("actCopyToClipboard").isEnabled());
    QVERIFY(!w.dataSource().controlsDisabled());
}

void ExportTest::emptyResult()
{
    ConnectedWindow w;
    const QString problem = openSqlite(w, "SELECT 1 AS ID WHERE 0 = 1");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString path = m_dir->filePath(QStringLiteral("vuoto.csv"));
    w.prompts.expectSaveFile(path);
    w.window().actSaveResultExecute();
    // A result without records still gives a file with the header, counted as 1 in the log; the
    // .csv name does not change the separator.
    QCOMPARE(fileBytes(path), QByteArray("ID\t\r\n"));
    QCOMPARE(w.logMessages(), QStringList({QStringLiteral("Salvate 1 righe in \"%1\" come testo separato da TAB.").arg(path)}));

    // A known text shows that copying an empty result leaves the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    w.clearLog();
    w.window().actCopyToClipboardExecute();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
    QCOMPARE(w.logMessages(), QStringList());
}

void ExportTest::valuesGoUnchanged_data()
{
    // Each statement spells the same two rows in its server's dialect, so one expected text serves
    // all three.
    QTest::addColumn<QString>("driverId");
    QTest::addColumn<QString>("sql");
    // NULL, a tab, CR LF and a lone LF inside values, letters outside ASCII, a row of NULLs only.
    QTest::newRow("SQLite") << "SQLite"
                            << "SELECT NULL AS a, 'x' || char(9) || 'y' AS b, 'r1' || char(13, 10) || 'r2' || char(10) AS c, 'città €' AS d "
                               "UNION ALL SELECT NULL, NULL, NULL, NULL";
    QTest::newRow("PG") << "PG"
                        << "SELECT NULL::text AS a, 'x' || chr(9) || 'y' AS b, 'r1' || chr(13) || chr(10) || 'r2' || chr(10) AS c, "
                           "'città €' AS d UNION ALL SELECT NULL, NULL, NULL, NULL";
    // USING utf8mb4 makes CHAR return text; without it MySQL returns a binary string.
    QTest::newRow("MySQL") << "MySQL"
                           << "SELECT NULL AS a, CONCAT('x', CHAR(9 USING utf8mb4), 'y') AS b, "
                              "CONCAT('r1', CHAR(13 USING utf8mb4), CHAR(10 USING utf8mb4), 'r2', CHAR(10 USING utf8mb4)) AS c, "
                              "'città €' AS d UNION ALL SELECT NULL, NULL, NULL, NULL";
}

void ExportTest::valuesGoUnchanged()
{
    QFETCH(QString, driverId);
    QFETCH(QString, sql);
    const dal::ParamList params = driverId == QLatin1String("PG")      ? testservers::postgres()
                                  : driverId == QLatin1String("MySQL") ? testservers::mariadb()
                                                                      : sqliteAt(m_dir->filePath(QStringLiteral("v.sdb")));
    ConnectedWindow w;
    const QString problem = openInGrid(w, driverId, params, sql);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString path = m_dir->filePath(QStringLiteral("valori.txt"));
    w.prompts.expectSaveFile(path);
    w.window().actSaveResultExecute();
    // The values go out raw, without quotes or escapes: NULL is an empty field, and the TAB and
    // line breaks inside b and c look just like separators. The row of four NULLs is four TABs and
    // CR LF. The file is in the locale encoding, while the clipboard below holds Unicode text,
    // with three TABs for that row.
    QCOMPARE(fileBytes(path), inFileEncoding(QStringLiteral("a\tb\tc\td\t\r\n\tx\ty\tr1\r\nr2\n\tcittà €\t\r\n\t\t\t\t\r\n")));
    w.window().actCopyToClipboardExecute();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\tc\td\r\n\tx\ty\tr1\r\nr2\n\tcittà €\r\n\t\t\t"));
}

void ExportTest::columnsInTheGridsOrder()
{
    ConnectedWindow w;
    const QString problem = openSqlite(w, "SELECT 1 AS ID, 'Anna' AS NOME, 'x' AS TERZA");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The user dragged NOME in front.
    w.grid().horizontalHeader()->moveSection(1, 0);
    // Moving a header section changes only its visual place; the query's fields stay ID, NOME,
    // TERZA, so the copy has to follow the header.
    w.window().actCopyToClipboardExecute();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("NOME\tID\tTERZA\r\nAnna\t1\tx"));
}

void ExportTest::afterTablesAndFields()
{
    ConnectedWindow w;
    const QString problem = w.connectTo(QStringLiteral("SQLite"), sqliteAt(m_dir->filePath(QStringLiteral("meta.sdb"))));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    DB_VERIFY(execOn(w.connection(), QStringLiteral("CREATE TABLE clienti (id INTEGER, nome VARCHAR(20))")));
    w.window().actMetaInfoTablesExecute();
    const QString path = m_dir->filePath(QStringLiteral("tabelle.txt"));
    w.prompts.expectSaveFile(path);
    w.window().actSaveResultExecute();
    // Splitting at LF leaves the CR on each line, hence the CR that ends the expected header, and
    // gives an empty last piece.
    const QList<QByteArray> lines = fileBytes(path).split('\n');
    QCOMPARE(lines.size(), 3);  // header, one table, and nothing after the last CR LF
    QCOMPARE(lines.at(0), QByteArray("RECNO\tCATALOG_NAME\tSCHEMA_NAME\tTABLE_NAME\tTABLE_TYPE\tTABLE_SCOPE\t\r"));
    QVERIFY2(lines.at(1).contains("\tclienti\t"), lines.at(1).constData());

    // The fields command takes its table name from the editor.
    w.window().findChild<QsciScintilla *>(QStringLiteral("memoSQL"))->setText(QStringLiteral("clienti"));
    w.window().actMetaInfoFieldsExecute();
    w.window().actCopyToClipboardExecute();
    const QStringList copied = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Header plus two columns; no CR LF follows the last row, so there is no empty piece here.
    QCOMPARE(copied.size(), 3);
    QVERIFY(copied.at(0).contains(QStringLiteral("\tCOLUMN_NAME\t")));
    QVERIFY(copied.at(1).contains(QStringLiteral("\tid\t")));
    QVERIFY(copied.at(2).contains(QStringLiteral("\tnome\t")));
    QCOMPARE(w.logMessages().constLast(), QStringLiteral("Copiato negli appunti 2 righe."));
}

void ExportTest::saveIntoADirectoryIsReported()
{
    ConnectedWindow w;
    const QString problem = openSqlite(w, "SELECT 1 AS ID");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString directory = m_dir->filePath(QStringLiteral("una cartella"));
    QVERIFY(QDir().mkpath(directory));
    // A folder cannot be opened as a file for writing, so the save fails and uses up the error
    // prompt queued next.
    w.prompts.expectSaveFile(directory);
    w.prompts.expectError();
    w.window().actSaveResultExecute();
    QVERIFY(w.prompts.allAnswered());
    QVERIFY(w.prompts.questions().constLast().text.contains(directory));
    QVERIFY(QFileInfo(directory).isDir());
    QCOMPARE(w.logMessages(), QStringList());
}

void ExportTest::failureWhileFetchingKeepsTheOldFile()
{
    ConnectedWindow w;
    // 100,000 rows, the last of which fails: the error comes while the file is being written.
    const QString problem = openSqlite(
        w, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000)\n"
           "SELECT x, CASE WHEN x = 100000 THEN json('{') ELSE 'row ' || x END AS label FROM c");
    // The open succeeds because the failing row is not reached until the save walks the result to
    // its end.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString path = m_dir->filePath(QStringLiteral("vecchio.txt"));
    {
        // The block closes the file, so the old content is on disk before the save starts.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("contenuto di prima\r\n");
    }
    w.prompts.expectSaveFile(path);
    w.prompts.expectError();
    w.window().actSaveResultExecute();
    QVERIFY(w.prompts.allAnswered());
    QCOMPARE(fileBytes(path), QByteArray("contenuto di prima\r\n"));
    // No partly written file may stay beside the old one; export.sdb is the database made by
    // openSqlite.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"export.sdb", "vecchio.txt"}));
    QCOMPARE(w.logMessages(), QStringList());
}

void ExportTest::nothingBoundDoesNothing()
{
    ConnectedWindow w;
    const QString problem = openSqlite(w, "SELECT 1 AS ID");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // As after an Open that failed: the grid points at nothing, though the actions may be enabled.
    w.dataSource().setDataSet(nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    // No answer is queued: a dialog opened by either command would show up in questions().
    w.window().actSaveResultExecute();
    w.window().actCopyToClipboardExecute();
    QVERIFY(w.prompts.questions().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
    QCOMPARE(w.logMessages(), QStringList());
}

void ExportTest::cancelledSaveKeepsTheOldFile()
{
    QFETCH(QString, driverId);
    QFETCH(QString, sql);
    ConnectedWindow w;
    const QString problem = openLongResult(w, driverId, sql);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString path = m_dir->filePath(QStringLiteral("vecchio.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("contenuto di prima\r\n");
    }
    // Taken as a snapshot because only the SQLite row has a database file in this folder; hidden
    // files count too, since a partly written file might be hidden.
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    {
        // The watcher has to exist before the command, which does not return until the save ends;
        // the block then removes it, so that the second save runs without a cancel.
        ProgressWatcher cancel(2000);
        w.prompts.expectSaveFile(path);
        w.window().actSaveResultExecute();
        QVERIFY(cancel.pressed);
        // The box counted the rows as they were written, and the walk stopped where Cancel was pressed.
        QVERIFY2(cancel.counts.size() >= 2 && cancel.counts.constFirst() > 0, qPrintable(QString::number(cancel.counts.size())));
        QVERIFY(std::is_sorted(cancel.counts.cbegin(), cancel.counts.cend()));
        // Fewer than 20000 records fetched: the cancel stopped the reading as well as the writing.
        QVERIFY(w.qry().recordCount() < LongRows);
    }
    QVERIFY(w.prompts.allAnswered());
    QCOMPARE(fileBytes(path), QByteArray("contenuto di prima\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QCOMPARE(w.logMessages(), QStringList({QStringLiteral("Salvataggio annullato: \"%1\" non è stato scritto.").arg(path)}));

    // Not cancelled, a long save shows its progress up to the end and writes every row.
    w.clearLog();
    {
        ProgressWatcher watch;
        w.prompts.expectSaveFile(path);
        w.window().actSaveResultExecute();
        QVERIFY2(watch.counts.size() >= 2, qPrintable(QString::number(watch.counts.size())));
        // The last count shown may lag by one packet of 500 rows, so 19500 is enough.
        QVERIFY(watch.counts.constLast() >= LongRows - 500);
    }
    // One LF per line and none inside the values: the header and 20000 rows give 20001.
    QCOMPARE(fileBytes(path).count('\n'), LongRows + 1);
    QCOMPARE(w.logMessages(), QStringList({QStringLiteral("Salvate %1 righe in \"%2\" come testo separato da TAB.").arg(LongRows + 1).arg(path)}));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void ExportTest::cancelledCopyKeepsTheClipboard()
{
    QFETCH(QString, driverId);
    QFETCH(QString, sql);
    ConnectedWindow w;
    const QString problem = openLongResult(w, driverId, sql);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    {
        ProgressWatcher cancel(2000);
        w.window().actCopyToClipboardExecute();
        QVERIFY(cancel.pressed);
        QVERIFY(!cancel.counts.isEmpty());
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
    QCOMPARE(w.logMessages(), QStringList({QStringLiteral("Copia negli appunti annullata: gli appunti non sono cambiati.")}));
    // A cancelled copy must leave the command and the controls as a finished one does, or the
    // second copy could not be started.
    QVERIFY(w.action("actCopyToClipboard").isEnabled());
    QVERIFY(!w.dataSource().controlsDisabled());

    // Copied again to the end, the clipboard holds every row.
    w.window().actCopyToClipboardExecute();
    // The header and 20000 rows make 20001 lines joined by 20000 separators, as nothing follows
    // the last row; rows fetched before the cancel must be in it again.
    QCOMPARE(QGuiApplication::clipboard()->text().count(QStringLiteral("\r\n")), LongRows);
}

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
