// bench-needs: display services
// Count over 1,000 small tables through the window's handler (throttle included), the window shown
// on the display as the user sees it, beside the database's own client running 1,000 SELECT COUNT(*)
// read from a generated script.
#include "bench/benchwindow.h"
#include "ui/application.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace benchwindow;

namespace {

constexpr int Tables = 1000;
constexpr int Rounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString tableName(int i)
{
    return QStringLiteral("qb_count_%1").arg(i, 4, 10, QLatin1Char('0'));
}

void runKind(const QString &name, QTemporaryDir &dir)
{
    Kind k = kind(name, dir.filePath(QStringLiteral("count.sdb")));
    // Count walks every table of the database: the test database holds the large tables of other
    // benchmarks, which would be counted too, so the servers' runs use a database of their own.
    if (k.driverId != QLatin1String("SQLite"))
        k.params.setValue(QStringLiteral("Database"), QStringLiteral("quillon_bench"));
    FixedPrompts prompts;
    TFormQuillon window(&prompts);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("%-6s the window was not shown\n", qPrintable(name));
    connectWindow(window, k);
    auto *c = window.findChild<dal::Connection *>(QStringLiteral("ADConnection1"));

    QElapsedTimer t;
    t.start();
    exec(*c, QStringLiteral("BEGIN"));
    for (int i = 0; i < Tables; ++i) {
        exec(*c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(tableName(i)));
        exec(*c, QStringLiteral("CREATE TABLE %1 (n INTEGER)").arg(tableName(i)));
        exec(*c, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tableName(i)).arg(i));
    }
    exec(*c, QStringLiteral("COMMIT"));
    std::printf("%-6s setup of %d tables: %.1f s\n", qPrintable(name), Tables, t.nsecsElapsed() / 1e9);

    auto *log = window.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
    QByteArray script;
    for (int i = 0; i < Tables; ++i)
        script += "SELECT COUNT(*) FROM " + tableName(i).toUtf8() + ";\n";
    // Alternating rounds, so that both sides meet the same state of the machine; the medians are
    // what is reported.
    std::vector<double> ours, theirs;
    for (int round = 0; round < Rounds; ++round) {
        log->clear();
        t.restart();
        window.actMetaInfoCountExecute();
        // Until the last line is on the screen, not only in the log's document.
        QCoreApplication::processEvents();
        ours.push_back(t.nsecsElapsed() / 1e6);
        const int lines = log->document()->blockCount();
        const ClientRun client = runClient(k, clientCommand(k), script, {}, dir.path());
        theirs.push_back(client.seconds * 1000);
        std::printf("%-6s round %d: Count through the window %.1f ms (%d log lines), client loop (%s) %.1f ms, exit %d\n",
                    qPrintable(name), round + 1, ours.back(), lines, qPrintable(clientCommand(k).first()),
                    theirs.back(), client.exitCode);
    }
    const double ourMedian = median(ours), theirMedian = median(theirs);
    std::printf("%-6s median of %d: Count %.1f ms, client loop %.1f ms, ratio %.2f\n", qPrintable(name), Rounds,
                ourMedian, theirMedian, ourMedian / theirMedian);

    for (int i = 0; i < Tables; ++i)
        exec(*c, QStringLiteral("DROP TABLE %1").arg(tableName(i)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "quillon.trace=false");
    QApplication app(argc, argv);
    ui::setUpApplication();
    QTemporaryDir dir;
    QStringList kinds = app.arguments().mid(1);
    if (kinds.isEmpty())
        kinds = {QStringLiteral("SQLite"), QStringLiteral("PG"), QStringLiteral("MySQL")};
    for (const QString &name : kinds) {
        try {
            runKind(name, dir);
        } catch (const dal::DbError &e) {
            std::printf("%-6s failed: %s\n", qPrintable(name), qPrintable(e.message()));
        }
    }
    return 0;
}
