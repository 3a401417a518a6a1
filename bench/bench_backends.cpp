// The PostgreSQL and MySQL/MariaDB backends against the vendors' own clients on the loopback test
// servers (scripts/services.sh start):
//   1. connect + SELECT 1 + close, through the backend and through libpq / Connector/C called
//      directly in this process, alternated, several rounds;
//   2. every row of a 1,000,000-row, six-column table, through the backend into a RowStore the way
//      the data set collects packets, beside psql (FETCH_COUNT) / mariadb --quick --batch writing the
//      same rows to /dev/null.
// Usage: bench_backends [rounds] [connects-per-round] [connect|fetch|all]
#include "dal/backend.h"

#include <libpq-fe.h>
#include <mysql.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The INSERT statements in ensureTable spell out the same 1000000. Changing only this constant
// would make the stored count disagree for good: the table would be refilled on each run and
// benchFetch would abort on the row check.
constexpr int TableRows = 1000000;
// Used for the backend's fetch size and for psql's FETCH_COUNT, so both sides ask the server for
// batches of the same size.
constexpr int Packet = 500;

// The test servers of scripts/services.sh, overridable by the same variables the tests read.
dal::ParamList serverParams(const char *prefix, const char *defaultPort)
{
    // Joins prefix and suffix into one variable name: "PG" and "HOST" read QUILLON_TEST_PG_HOST. A
    // variable that is set but empty counts as unset and gives the fallback.
    const auto env = [prefix](const char *suffix, const char *fallback) {
        const QString value = qEnvironmentVariable(QByteArray("QUILLON_TEST_") + prefix + '_' + suffix);
        return value.isEmpty() ? QString::fromLatin1(fallback) : value;
    };
    // These keys are read twice: by the backend through settingsFor, and by name through param()
    // for the direct clients. A key renamed here must be renamed in those param() calls too.
    dal::ParamList params;
    params.add(QStringLiteral("Server"), env("HOST", "127.0.0.1"));
    params.add(QStringLiteral("Database"), env("DB", "quillon"));
    params.add(QStringLiteral("User_Name"), env("USER", "quillon"));
    params.add(QStringLiteral("Password"), env("PASSWORD", "quillon_pw"));
    params.add(QStringLiteral("Port"), env("PORT", defaultPort));
    return params;
}

// One server under test. The id picks the backend, and the comparisons with "PG" also pick libpq
// and psql; any other id takes the MariaDB branch. The label is only printed.
struct Kind
{
    QString id;
    QString label;
    dal::ParamList params;
};

QString param(const Kind &kind, const char *name)
{
    return kind.params.value(QLatin1String(name));
}

dal::ConnectionSettings settingsFor(const Kind &kind)
{
    dal::ConnectionSettings settings;
    settings.driverId = kind.id;
    settings.params = kind.params;
    return settings;
}

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives
    // 2.5. An empty list gives 0 instead of reading past the end.
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

// The high-water mark never falls, so the figure main prints at the end covers whatever was run
// before it. -1 means that /proc could not be read or has no such line.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From a line like "VmHWM:   20480 kB" the six-character key is cut, the padding trimmed,
        // and the first word, 20480, is the number of KiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The current size, not the peak, so the difference between two readings can also be negative once
// memory has gone back to the system.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Milliseconds for one call of work.
double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void backendConnectSelectOne(const Kind &kind)
{
    auto backend = dal::createBackend(kind.id);
    backend->open(settingsFor(kind));
    auto cursor = backend->execute(QStringLiteral("SELECT 1"));
    dal::RowStore store;
    store.reset(cursor->fields());
    // Up to ten rows are asked for although one is expected, so a surplus row fails the check as
    // well. The cell is read only once the count is known to be 1.
    if (cursor->fetch(store, 10) != 1 || store.text(0, 0) != QLatin1String("1"))
        qFatal("SELECT 1 through the backend gave no 1");
    // The cursor goes first, while the connection it was made on is still open.
    cursor.reset();
    backend->close();
}

void libpqConnectSelectOne(const Kind &kind)
{
    // The encoded strings stay in named variables because the values array below holds bare
    // pointers into them, which must last until the connect call returns.
    const QByteArray host = param(kind, "Server").toUtf8();
    const QByteArray port = param(kind, "Port").toUtf8();
    const QByteArray db = param(kind, "Database").toUtf8();
    const QByteArray user = param(kind, "User_Name").toUtf8();
    const QByteArray password = param(kind, "Password").toUtf8();
    // The two arrays run in parallel and both end in a null pointer, which is how libpq finds the
    // end. A new key needs its value at the same index.
    const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(), password.constData(),
                            nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    // libpq reports a failed connection through the status of the returned object, which also
    // carries the message. qFatal ends the process, so nothing is released on that path.
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(conn));
    PGresult *result = PQexec(conn, "SELECT 1");
    if (PQresultStatus(result) != PGRES_TUPLES_OK || qstrcmp(PQgetvalue(result, 0, 0), "1") != 0)
        qFatal("libpq: SELECT 1 gave no 1");
    PQclear(result);
    PQfinish(conn);
}

void libmariadbConnectSelectOne(const Kind &kind)
{
    const QByteArray host = param(kind, "Server").toUtf8();
    const QByteArray db = param(kind, "Database").toUtf8();
    const QByteArray user = param(kind, "User_Name").toUtf8();
    const QByteArray password = param(kind, "Password").toUtf8();
    MYSQL *mysql = mysql_init(nullptr);
    // The port goes in as a number; text that is not a number becomes 0, which the client library
    // takes as its default port.
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(), db.constData(),
                            param(kind, "Port").toUInt(), nullptr, 0))
        qFatal("libmariadb: %s", mysql_error(mysql));
    // The length is passed explicitly and must match the text: "SELECT 1" is 8 bytes.
    if (mysql_real_query(mysql, "SELECT 1", 8) != 0)
        qFatal("libmariadb: %s", mysql_error(mysql));
    // Reads the complete result into the client, so nothing is pending on the connection when it
    // is closed.
    MYSQL_RES *result = mysql_store_result(mysql);
    MYSQL_ROW row = mysql_fetch_row(result);
    if (!row || qstrcmp(row[0], "1") != 0)
        qFatal("libmariadb: SELECT 1 gave no 1");
    mysql_free_result(result);
    mysql_close(mysql);
}

void benchConnect(const Kind &kind, int rounds, int perRound)
{
    const bool pg = kind.id == QLatin1String("PG");
    const auto ours = [&] { backendConnectSelectOne(kind); };
    const auto theirs = [&] { pg ? libpqConnectSelectOne(kind) : libmariadbConnectSelectOne(kind); };
    ours();  // load the client library and warm the server's caches before anything is timed
    theirs();
    std::vector<double> oursAll;
    std::vector<double> theirsAll;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> oursRound;
        std::vector<double> theirsRound;
        // Interleaved call by call, the order swapped every round, so drifts in the machine's load
        // fall on both sides alike.
        for (int i = 0; i < perRound; ++i) {
            // Round 0 starts with the backend, then the direct client leads on call 1, the backend
            // on call 2, and so on. Round 1 starts with the direct client.
            if ((round + i) % 2 == 0) {
                oursRound.push_back(timed(ours));
                theirsRound.push_back(timed(theirs));
            } else {
                theirsRound.push_back(timed(theirs));
                oursRound.push_back(timed(ours));
            }
        }
        // Both medians come from the same short stretch of time, so a slow spell of the machine
        // largely cancels out in their ratio.
        const double o = median(oursRound);
        const double t = median(theirsRound);
        // Above 1 the backend is the slower side: 3.0 ms against 2.0 ms gives 1.5.
        ratios.push_back(o / t);
        oursAll.insert(oursAll.end(), oursRound.begin(), oursRound.end());
        theirsAll.insert(theirsAll.end(), theirsRound.begin(), theirsRound.end());
        std::printf("  round %d: backend %.2f ms, %s %.2f ms, ratio %.3f\n", round + 1, o,
                    pg ? "libpq" : "libmariadb", t, o / t);
    }
    // The ratio printed is the median of the per-round ratios, so it need not equal the quotient
    // of the two overall medians beside it.
    std::printf("%s connect + SELECT 1 + close: backend median %.2f ms, %s median %.2f ms, "
                "median of round ratios %.3f (%d rounds x %d)\n",
                qPrintable(kind.label), median(oursAll), pg ? "libpq" : "libmariadb", median(theirsAll),
                median(ratios), rounds, perRound);
}

// Leaves bench_rows with TableRows rows, reusing a table from an earlier run when its count is
// right. Only the count is compared, so after a change to the columns or values below the old
// table must be dropped by hand.
void ensureTable(const Kind &kind)
{
    const bool pg = kind.id == QLatin1String("PG");
    auto backend = dal::createBackend(kind.id);
    backend->open(settingsFor(kind));
    try {
        auto cursor = backend->execute(QStringLiteral("SELECT COUNT(*) FROM bench_rows"));
        dal::RowStore store;
        store.reset(cursor->fields());
        cursor->fetch(store, 1);
        if (store.text(0, 0) == QString::number(TableRows))
            return;
    } catch (const dal::DbError &) {
        // not there yet
    }
    // Reached with a wrong count or after a database error above. If that error had a cause other
    // than a missing table, the statements below run into it again, and this time it goes up to
    // main.
    std::printf("%s: filling bench_rows with %d rows...\n", qPrintable(kind.label), TableRows);
    backend->execute(QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
    if (pg) {
        backend->execute(QStringLiteral("CREATE TABLE bench_rows (id integer PRIMARY KEY, big bigint, amount numeric(12,2),"
                                        " name varchar(40), ts timestamp, flag boolean)"));
        // Row 5 gets big 5000015, amount 0.05, a time of 00:00:05 and flag false. The cast to
        // bigint comes before the multiplication because the last product, 1000003000000, does not
        // fit a 32-bit integer. The name is 5 + 32 = 37 characters, within varchar(40).
        backend->execute(QStringLiteral(
            "INSERT INTO bench_rows SELECT g, g::bigint * 1000003, g / 100.0, 'name-' || md5(g::text),"
            " timestamp '2024-01-01' + g * interval '1 second', g % 2 = 0 FROM generate_series(1, 1000000) g"));
        // Done here so that the timed reads do not pay for the first visit to freshly written
        // rows. PostgreSQL refuses VACUUM inside a transaction block, so it is sent as a statement
        // of its own.
        backend->execute(QStringLiteral("VACUUM ANALYZE bench_rows"));
    } else {
        backend->execute(QStringLiteral("CREATE TABLE bench_rows (id int PRIMARY KEY, big bigint, amount decimal(12,2),"
                                        " name varchar(40), ts datetime, flag tinyint(1))"));
        // seq_1_to_1000000 is a virtual table of MariaDB's sequence engine, so this filling needs
        // a MariaDB server with that engine.
        backend->execute(QStringLiteral(
            "INSERT INTO bench_rows SELECT seq, seq * 1000003, seq / 100, CONCAT('name-', md5(seq)),"
            " '2024-01-01' + INTERVAL seq SECOND, seq % 2 FROM seq_1_to_1000000"));
    }
}

// storeBytes is what the row store reports about itself, while rssGrowthKiB is what the whole
// process gained. The latter can come out small in a later round that reuses memory freed by an
// earlier one.
struct FetchFigures
{
    double ms = 0;
    qint64 rows = 0;
    std::size_t storeBytes = 0;
    qint64 rssGrowthKiB = 0;
};

FetchFigures fetchThroughBackend(const Kind &kind)
{
    FetchFigures figures;
    const qint64 before = residentKiB();
    // Lives outside the timed block, so it can be measured afterwards and freeing it is not timed.
    // The backend and cursor live inside, so connecting and tearing down are timed, as they are
    // for the command-line client.
    dal::RowStore all;
    figures.ms = timed([&] {
        auto backend = dal::createBackend(kind.id);
        backend->open(settingsFor(kind));
        auto cursor = backend->execute(QStringLiteral("SELECT * FROM bench_rows"));
        const dal::FieldList fields = cursor->fields();
        const dal::FormatOptions format;
        all.reset(fields, format);
        for (;;) {
            dal::RowStore packet;
            packet.reset(fields, format);
            // A packet shorter than asked for marks the end. With 1,000,000 rows, 2000 packets are
            // full and a further fetch returns 0. The append comes before the test so that a
            // partly filled last packet is kept.
            const int got = cursor->fetch(packet, Packet);
            all.append(std::move(packet));
            if (got < Packet)
                break;
        }
    });
    figures.rows = all.rowCount();
    figures.storeBytes = all.memoryBytes();
    figures.rssGrowthKiB = residentKiB() - before;
    return figures;
}

double fetchThroughCli(const Kind &kind)
{
    QProcess process;
    // The client writes straight to the null device, so no rows travel through a pipe into this
    // process and its reading speed plays no part.
    process.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments;
    QString program;
    if (kind.id == QLatin1String("PG")) {
        program = QStringLiteral("psql");
        // Handed over in the environment, which keeps the password out of the argument list and
        // stops psql from prompting for it.
        environment.insert(QStringLiteral("PGPASSWORD"), param(kind, "Password"));
        // -X skips the user's psqlrc, -At prints bare unaligned rows, and FETCH_COUNT makes psql
        // read in batches instead of holding the complete result.
        arguments << "-X" << "-At" << "-v" << QStringLiteral("FETCH_COUNT=%1").arg(Packet) << "-h" << param(kind, "Server")
                  << "-p" << param(kind, "Port") << "-U" << param(kind, "User_Name") << "-d" << param(kind, "Database")
                  << "-c" << "SELECT * FROM bench_rows";
    } else {
        program = QStringLiteral("mariadb");
        environment.insert(QStringLiteral("MYSQL_PWD"), param(kind, "Password"));
        // --no-defaults has to be the first option to be accepted. --quick prints rows as they
        // arrive instead of storing the result first.
        arguments << "--no-defaults" << "--quick" << "--batch" << "-h" << param(kind, "Server") << "-P"
                  << param(kind, "Port") << "-u" << param(kind, "User_Name") << param(kind, "Database") << "-e"
                  << "SELECT * FROM bench_rows";
    }
    process.setProcessEnvironment(environment);
    // The time includes starting the client process and connecting. A run that takes over ten
    // minutes or exits with an error stops the benchmark.
    return timed([&] {
        process.start(program, arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    });
}

void benchFetch(const Kind &kind, int rounds)
{
    ensureTable(kind);
    const QString cli = kind.id == QLatin1String("PG") ? QStringLiteral("psql -At FETCH_COUNT=%1").arg(Packet)
                                                       : QStringLiteral("mariadb --quick --batch");
    // Once untimed: the table's pages in the server's cache, hint bits set, before either side is timed.
    fetchThroughCli(kind);
    std::vector<double> ours;
    std::vector<double> theirs;
    // Overwritten in each round, so the store size in the closing line is that of the last round.
    FetchFigures last;
    for (int round = 0; round < rounds; ++round) {
        double o = 0;
        double t = 0;
        if (round % 2 == 0) {
            last = fetchThroughBackend(kind);
            o = last.ms;
            t = fetchThroughCli(kind);
        } else {
            t = fetchThroughCli(kind);
            last = fetchThroughBackend(kind);
            o = last.ms;
        }
        ours.push_back(o);
        theirs.push_back(t);
        std::printf("  round %d: backend %.0f ms (%lld rows, store %.1f MiB, RSS +%.1f MiB), %s %.0f ms, ratio %.2f\n",
                    round + 1, o, last.rows, double(last.storeBytes) / 1048576.0, double(last.rssGrowthKiB) / 1024.0,
                    qPrintable(cli), t, o / t);
        // A short read would look fast, so a wrong row count aborts the run before any medians are
        // printed.
        if (last.rows != TableRows)
            qFatal("the backend fetched %lld rows", last.rows);
    }
    std::printf("%s fetch all of %d rows x 6 columns: backend median %.0f ms, %s median %.0f ms, ratio %.2f; "
                "store %.1f MiB\n",
                qPrintable(kind.label), TableRows, median(ours), qPrintable(cli), median(theirs),
                median(ours) / median(theirs), double(last.storeBytes) / 1048576.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Zero, negative or non-numeric arguments become 1, so the medians always have a sample to
    // work on.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int perRound = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    // "connect" and "fetch" each leave out the other part; any other word runs both.
    const QByteArray part = argc > 3 ? QByteArray(argv[3]) : QByteArray("all");
    const QList<Kind> kinds{{QStringLiteral("PG"), QStringLiteral("PostgreSQL"), serverParams("PG", "55432")},
                            {QStringLiteral("MySQL"), QStringLiteral("MariaDB"), serverParams("MY", "53306")}};
    try {
        if (part != "fetch") {
            for (const Kind &kind : kinds)
                benchConnect(kind, rounds, perRound);
        }
        if (part != "connect") {
            // Full reads are slow, so fewer rounds are run: 5 gives 5 / 2 + 1 = 3, 20 gives 11,
            // and 2 is raised from 2 to 3.
            for (const Kind &kind : kinds)
                benchFetch(kind, std::max(3, rounds / 2 + 1));
        }
    } catch (const dal::DbError &e) {
        // A database error ends the complete run, so a failure on the first server leaves the
        // second unmeasured.
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("peak RSS of this process %.1f MiB\n", double(peakResidentKiB()) / 1024.0);
    return 0;
}
