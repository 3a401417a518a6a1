// Fetching through the data-access layer on SQLite: the cost of the first packet, of a packet
// round trip through the worker thread, of reading a million rows, and the latency of a cancel.
#include "dal/connection.h"
#include "dal/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The key includes its colon, as in "VmRSS:", and its length decides how much of the line is cut
// before the number is read. -1 means not found.
long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Reading does not stop the timer, so it can be asked several times within one measurement.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    dal::Connection connection;
    connection.setDriverId(QStringLiteral("SQLite"));
    connection.params().add(QStringLiteral("Database"), dir.filePath(QStringLiteral("bench.sdb")));
    connection.params().add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
    connection.params().add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    try {
        connection.setConnected(true);
        dal::Query q;
        q.setConnection(&connection);
        // Two statements run by one execSQL: the table, then 1,000,000 rows whose label is 16
        // random bytes written as 32 hex digits.
        q.setSql({"CREATE TABLE t (id INTEGER, label VARCHAR(40));",
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000)",
                  "INSERT INTO t SELECT x, hex(randomblob(16)) FROM c;"});
        q.execSQL();
        // Taken after the filling, so the growth printed later is that of reading the rows.
        const long rssBefore = statusKiB("VmRSS:");

        q.setSql({"SELECT id, label FROM t"});
        QElapsedTimer timer;
        timer.start();
        q.open();
        std::printf("open, first packet of %lld rows: %.2f ms\n", qlonglong(q.recordCount()), ms(timer));

        timer.restart();
        int packets = 0;
        // With the first 500 rows already in, 199 more packets reach 100,000. A fetch that brings
        // no rows ends the loop early.
        while (q.recordCount() < 100000 && q.fetchMore() > 0)
            ++packets;
        std::printf("%d further packets of 500 one by one: %.2f ms, %.3f ms a packet\n", packets, ms(timer),
                    ms(timer) / packets);

        timer.restart();
        // Reads only what the loop above left, about 900,000 rows, so the time is not that of the
        // full million.
        q.fetchAll();
        std::printf("fetchAll to %lld rows: %.1f ms\n", qlonglong(q.recordCount()), ms(timer));
        std::printf("row store: %.1f MiB; process RSS grew %.1f MiB; peak RSS %.1f MiB\n",
                    double(q.rows().memoryBytes()) / 1048576.0, double(statusKiB("VmRSS:") - rssBefore) / 1024.0,
                    double(statusKiB("VmHWM:")) / 1024.0);
        q.close();

        // The count cannot return a row before two billion steps are done, so the statement is
        // still running when the cancel comes 300 ms later.
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000)",
                  "SELECT count(*) FROM c"});
        QElapsedTimer sinceCancel;
        // No event loop is started in main, so this callback depends on open() handling events
        // while it waits for the statement.
        QTimer::singleShot(300, &connection, [&] {
            sinceCancel.start();
            connection.cancelRunning();
        });
        // Here the exception is the expected outcome, and a normal return counts as failure. The
        // clock was started just before the cancel request, so it shows the delay until open()
        // gave up.
        try {
            q.open();
            std::printf("cancel: the statement was not stopped\n");
            return 1;
        } catch (const dal::DbError &error) {
            std::printf("cancel to return: %.2f ms (%s)\n", ms(sinceCancel), qPrintable(error.message()));
        }
    } catch (const dal::DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
