// bench-needs: display services
// Save result of a 1,000,000-row result of six columns, from the press of Save to the complete file,
// rows fetched on the way, beside the databases' own clients writing the same query to a file; then
// Copy of the same result and the time xclip takes to paste it. Prints times and peak memory.
#include "bench/benchwindow.h"
#include "ui/application.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>

using namespace benchwindow;

namespace {

// QUILLON_BENCH_ROWS makes it smaller, for a run under a profiler.
const int Rows = [] {
    // A missing, unreadable, zero or negative value falls back to the full million.
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("QUILLON_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 1000000;
}();

// Gives each database the same rows in its own dialect. Row 3 reads 3, nome_3, codice-23757 (3 *
// 7919), 1.11 (111 / 100), three seconds past midnight, and a place ending in 3; row 5 has NULL
// there. A change to one dialect has to be made in all of them, or the results stop being
// comparable.
QString query(const QString &kindDriverId)
{
    // The ODBC data source of the benchmark is the PostgreSQL test server.
    const QString driverId = kindDriverId == QLatin1String("ODBC") ? QStringLiteral("PG") : kindDriverId;
    if (driverId == QLatin1String("PG"))
        // generate_series over bigint: g * 7919 passes the 32-bit range after 271,183 rows.
        return QStringLiteral("SELECT g AS id, 'nome_' || (g % 997) AS nome, 'codice-' || (g * 7919 % 1000003) AS codice, "
                              "(g * 37 % 100000) / 100.0 AS importo, TIMESTAMP '2024-01-01' + g * INTERVAL '1 second' AS quando, "
                              "CASE WHEN g % 5 = 0 THEN NULL ELSE 'Città via Garibaldi ' || (g % 300) END AS luogo "
                              "FROM generate_series(1::bigint, %1) AS g").arg(Rows);
    // Each of the six joined copies supplies one decimal digit: 2, 4 and four zeros give 1 + 2 +
    // 40 = 43. The numbers run from 1 to 1,000,000, which is the most this form can deliver; the
    // WHERE only cuts it down for smaller runs.
    if (driverId == QLatin1String("IB"))
        // A recursive query stops at a depth of 1024 on Firebird: the numbers are the digits of ten
        // rows joined six times.
        return QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT n + 1 FROM d WHERE n < 9), "
                              "s(g) AS (SELECT 1 + a.n + 10 * b.n + 100 * c.n + 1000 * e.n + 10000 * f.n + 100000 * h.n "
                              "FROM d a, d b, d c, d e, d f, d h) "
                              "SELECT g AS id, 'nome_' || MOD(g, 997) AS nome, 'codice-' || MOD(g * 7919, 1000003) AS codice, "
                              "MOD(g * 37, 100000) / 100.0 AS importo, DATEADD(g SECOND TO TIMESTAMP '2024-01-01 00:00:00') AS quando, "
                              "CASE WHEN MOD(g, 5) = 0 THEN NULL ELSE 'Città via Garibaldi ' || MOD(g, 300) END AS luogo "
                              "FROM s WHERE g <= %1")
            .arg(Rows);
    if (driverId == QLatin1String("MySQL"))
        return QStringLiteral("SELECT seq AS id, CONCAT('nome_', seq % 997) AS nome, CONCAT('codice-', seq * 7919 % 1000003) AS codice, "
                              "(seq * 37 % 100000) / 100.0 AS importo, TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND AS quando, "
                              "CASE WHEN seq % 5 = 0 THEN NULL ELSE CONCAT('Città via Garibaldi ', seq % 300) END AS luogo "
                              "FROM seq_1_to_%1").arg(Rows);
    // The form for SQLite, and also what any driver not handled above gets.
    return QStringLiteral("WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g < %1) "
                          "SELECT g AS id, 'nome_' || (g % 997) AS nome, 'codice-' || (g * 7919 % 1000003) AS codice, "
                          "(g * 37 % 100000) / 100.0 AS importo, datetime('2024-01-01', '+' || g || ' seconds') AS quando, "
                          "CASE WHEN g % 5 = 0 THEN NULL ELSE 'Città via Garibaldi ' || (g % 300) END AS luogo FROM c").arg(Rows);
}

// Counts line feeds in blocks of 1 MiB, so a large file is not loaded whole and adds little to the
// memory being measured. The generated values contain no line breaks, so lines correspond to rows.
// A file that cannot be opened gives -1, which never equals the expected count.
qlonglong lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qlonglong lines = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        lines += chunk.count('\n');
    }
    return lines;
}

void runKind(const QString &name, QTemporaryDir &dir)
{
    const Kind k = kind(name, dir.filePath(QStringLiteral("save.sdb")));
    // Declared before the window, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the prompts outlive their user.
    FixedPrompts prompts;
    prompts.savePath = dir.filePath(name + QStringLiteral("-window.txt"));
    TFormQuillon window(&prompts);
    window.show();
    connectWindow(window, k);
    auto *qry = window.findChild<dal::Query *>(QStringLiteral("qry"));
    auto *source = window.findChild<ui::DataSource *>(QStringLiteral("DataSource"));
    const double before = peakMiB();

    // One clock runs through the open and the save, so the second figure includes the first and
    // stands for the whole wait up to the complete file.
    QElapsedTimer t;
    t.start();
    source->setDataSet(qry);
    qry->setSql({query(k.driverId)});
    qry->open();
    const double opened = t.nsecsElapsed() / 1e9;
    window.actSaveResultExecute();
    const double saved = t.nsecsElapsed() / 1e9;
    // A figure for a save that stopped half-way would flatter the program: say so beside it.
    const qlonglong fileLines = lineCount(prompts.savePath);
    // The file is expected to have one line more than there are rows, 1,000,001 for the full run.
    if (fileLines != Rows + 1)
        std::printf("%-6s WARNING: the saved file holds %lld lines, not %d\n", qPrintable(name), fileLines, Rows + 1);
    std::printf("%-6s Save result through the window: open %.2f s, to complete file %.2f s, %lld rows, %.1f MB; "
                "peak memory %.0f -> %.0f MiB\n",
                qPrintable(name), opened, saved, qlonglong(qry->recordCount()),
                QFileInfo(prompts.savePath).size() / 1e6, before, peakMiB());

    // The client gets the very query the window ran, ended with a semicolon.
    const QByteArray sql = query(k.driverId).toUtf8() + ";\n";
    QStringList options;
    // Tabs between the columns keep the client's file close to the saved one. FETCH_COUNT and
    // --quick make psql and the MariaDB client pass rows on as they come, so their peak memory is
    // not that of a buffered result. Firebird's client gets no extra options.
    if (k.driverId == QLatin1String("PG"))
        options = {QStringLiteral("-At"), QStringLiteral("-F"), QStringLiteral("\t"), QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=1000")};
    else if (k.driverId == QLatin1String("MySQL"))
        options = {QStringLiteral("--batch"), QStringLiteral("--quick")};
    else if (k.driverId == QLatin1String("ODBC"))
        options = {QStringLiteral("-b"), QStringLiteral("-x0x09")};
    else if (k.driverId == QLatin1String("SQLite"))
        options = {QStringLiteral("-tabs")};
    const QString clientFile = dir.filePath(name + QStringLiteral("-client.txt"));
    const ClientRun client = runClient(k, clientCommand(k, options), sql, clientFile, dir.path());
    std::printf("%-6s %s %s to a file: %.2f s, %.1f MB, peak memory %.0f MiB, exit %d\n", qPrintable(name),
                qPrintable(clientCommand(k).first()), qPrintable(options.join(' ')), client.seconds,
                QFileInfo(clientFile).size() / 1e6, client.peakMiB, client.exitCode);

    t.restart();
    window.actCopyToClipboardExecute();
    // Read before the clipboard text is fetched for its length, so that the fetch is not counted
    // as part of the copy.
    const double copied = t.nsecsElapsed() / 1e9;
    std::printf("%-6s Copy: %.2f s, %lld characters; peak memory %.0f MiB\n", qPrintable(name), copied,
                qlonglong(QGuiApplication::clipboard()->text().size()), peakMiB());
    // The paste needs this process's event loop to serve the selection.
    QProcess paste;
    paste.setStandardOutputFile(dir.filePath(QStringLiteral("paste.txt")));
    t.restart();
    paste.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // waitForFinished would block the event loop, and xclip would wait for data that this process
    // never hands out. Each pass handles pending events for at most 50 ms and then looks at the
    // process again. If xclip cannot be started, the state is NotRunning and the loop ends.
    while (paste.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%-6s xclip -o paste: %.2f s, %.1f MB, exit %d\n", qPrintable(name), t.nsecsElapsed() / 1e9,
                QFileInfo(dir.filePath(QStringLiteral("paste.txt"))).size() / 1e6, paste.exitCode());
    qry->close();
    // Both files are large, so they go before the next kind starts instead of waiting for the
    // temporary folder to be removed.
    QFile::remove(prompts.savePath);
    QFile::remove(clientFile);
    // Output to a pipe or file is buffered in blocks; flushing shows each kind's results as soon
    // as it is done.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::setUpApplication();
    QTemporaryDir dir;
    QStringList kinds = app.arguments().mid(1);
    // Firebird (IB) and ODBC run only when they are named on the command line.
    if (kinds.isEmpty())
        kinds = {QStringLiteral("SQLite"), QStringLiteral("PG"), QStringLiteral("MySQL")};
    for (const QString &name : kinds) {
        // The try is inside the loop, so a database that cannot be reached costs only its own
        // results and the next kind still runs. The exit code stays 0 in that case; the failure
        // shows only in the output.
        try {
            runKind(name, dir);
        } catch (const dal::DbError &e) {
            std::printf("%-6s failed: %s\n", qPrintable(name), qPrintable(e.message()));
        }
    }
    return 0;
}
