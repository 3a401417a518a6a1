// The Firebird backend against the Firebird client used directly.
// 1. Connect + first "SELECT 1 FROM RDB$DATABASE", ours and the bare client alternated, embedded and
//    through the loopback server of scripts/services.sh.
// 2. Fetching a generated 1,000,000-row result into a RowStore, with its memory, beside a bare client
//    loop that only walks the rows.
// Usage: bench_firebird [runs]   (environment as for the tests: scripts/test-env.sh)
#include "dal/backends/firebird/firebirdbackend.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A variable that is set but empty counts as unset, so exporting it blank brings the fallback
// back.
QString env(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Finds the line that starts with the key and a colon, and turns its kB figure into bytes: "VmRSS:
// 1234 kB" gives 1234 * 1024 = 1263616. The number parser skips the leading blanks and stops at
// the unit. An unknown key gives -1.
qint64 procStatus(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

// User plus system time of the whole process, all threads included. With the embedded engine the
// database's own work runs in this process and is counted; through the server only the client's
// share is.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One place to connect to, used alike by the backend and the bare client. The database is a plain
// file path for the embedded engine or host/port:path for the server; the label appears only in
// the printed results.
struct Target
{
    const char *label;
    QString database;
    QString user;
    QString password;
};

// Prints the whole chain of messages in the status vector and ends the process. fb_interpret moves
// the cursor on by one message per call and returns 0 when there are none left, so the caller's
// vector itself stays untouched.
void fail(const ISC_STATUS *status, const char *what)
{
    char text[512];
    const ISC_STATUS *cursor = status;
    std::fprintf(stderr, "%s failed:", what);
    while (fb_interpret(text, sizeof text, &cursor) > 0)
        std::fprintf(stderr, " %s", text);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

// An error vector starts with 1 followed by a non-zero code; after success the second element is
// 0. Since fail() does not return, the code after a CHECK may rely on the call having worked.
#define CHECK(status, what) \
    if ((status)[0] == 1 && (status)[1]) \
    fail(status, what)

// Builds the attach parameters as a version byte followed by items of tag, one length byte and
// value. The single length byte limits a value to 255 bytes. The UTF-8 file name item has no value
// and so a length of 0; it matches the toUtf8() with which the callers encode the database name.
QByteArray dpbFor(const Target &target)
{
    QByteArray dpb;
    const auto add = [&dpb](char item, const QByteArray &value) {
        dpb.append(item);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    dpb.append(char(isc_dpb_version1));
    add(isc_dpb_utf8_filename, {});
    add(isc_dpb_lc_ctype, "UTF8");
    add(isc_dpb_user_name, target.user.toUtf8());
    if (!target.password.isEmpty())
        add(isc_dpb_password, target.password.toUtf8());
    return dpb;
}

// The bare client: attach, start, prepare, execute, fetch the one row, commit. Returns ms; detaches after.
double bareConnectAndSelect(const Target &target)
{
    const QByteArray name = target.database.toUtf8();
    const QByteArray dpb = dpbFor(target);
    // The name and parameter block are ready before the clock starts, just as oursConnectAndSelect
    // prepares its settings and backend first, so both timings begin at the connect itself.
    QElapsedTimer clock;
    clock.start();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData());
    CHECK(status, "attach");
    isc_tr_handle tr = 0;
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
    CHECK(status, "start");
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &db, &stmt);
    CHECK(status, "allocate");
    // An XSQLDA is a header with a variable number of column entries behind it, so it is laid over
    // a zeroed byte buffer sized for one column. sqln tells prepare how many entries there is room
    // for.
    std::vector<char> area(XSQLDA_LENGTH(1), 0);
    auto *da = reinterpret_cast<XSQLDA *>(area.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    isc_dsql_prepare(status, &tr, &stmt, 0, "SELECT 1 FROM RDB$DATABASE", SQL_DIALECT_V6, da);
    CHECK(status, "prepare");
    // The literal 1 comes back as a 32-bit integer, which is what ISC_LONG holds. The fetch writes
    // through these pointers, so both variables have to outlive it.
    ISC_LONG value = 0;
    short isNull = 0;
    da->sqlvar[0].sqldata = reinterpret_cast<char *>(&value);
    da->sqlvar[0].sqlind = &isNull;
    isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr);
    CHECK(status, "execute");
    if (isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, da) != 0 || value != 1)
        fail(status, "fetch");
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    CHECK(status, "commit");
    // The commit is inside the measured time and the detach outside, the same span that
    // oursConnectAndSelect covers.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    isc_detach_database(status, &db);
    return ms;
}

dal::ConnectionSettings settingsFor(const Target &target)
{
    dal::ConnectionSettings settings;
    settings.driverId = QStringLiteral("IB");
    settings.params.add(QStringLiteral("Database"), target.database);
    settings.params.add(QStringLiteral("User_Name"), target.user);
    settings.params.add(QStringLiteral("Password"), target.password);
    return settings;
}

// Times the backend over the same steps as bareConnectAndSelect: connect, run the query, read the
// row, finish the transaction. Asking for 500 rows and getting 1 also takes in the end of the
// result.
double oursConnectAndSelect(const Target &target)
{
    const dal::ConnectionSettings settings = settingsFor(target);
    auto backend = dal::createFirebirdBackend();
    QElapsedTimer clock;
    clock.start();
    backend->open(settings);
    {
        auto cursor = backend->execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        dal::RowStore store;
        store.reset(cursor->fields());
        if (cursor->fetch(store, 500) != 1 || store.text(0, 0) != QLatin1String("1")) {
            std::fprintf(stderr, "unexpected result\n");
            std::exit(1);
        }
    }  // the cursor commits its transaction here
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    backend->close();
    return ms;
}

struct Stats
{
    double median, mean, min;
};

// Takes the values by copy because it sorts them. An even count averages the two middle ones: 4,
// 1, 3, 2 sorts to 1, 2, 3, 4 and gives a median of 2.5. The list must not be empty; main's lower
// limit of 2 runs sees to that.
Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 ? values[values.size() / 2]
                                            : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    return {median, std::accumulate(values.begin(), values.end(), 0.0) / double(values.size()), values.front()};
}

void benchConnect(const Target &target, int runs)
{
    oursConnectAndSelect(target);  // warm-up: loads the engine or the network path once for both
    bareConnectAndSelect(target);
    std::vector<double> ours, bare;
    for (int i = 0; i < runs; ++i) {
        // The side that goes first changes with every round, so a drift in machine load or a warm
        // cache does not favour one of them. With 30 runs each side leads 15 times.
        if (i % 2 == 0) {
            ours.push_back(oursConnectAndSelect(target));
            bare.push_back(bareConnectAndSelect(target));
        } else {
            bare.push_back(bareConnectAndSelect(target));
            ours.push_back(oursConnectAndSelect(target));
        }
    }
    const Stats o = stats(ours), b = stats(bare);
    std::printf("connect + first SELECT, %s, %d runs each, alternated:\n", target.label, runs);
    std::printf("  ours        median %7.3f ms  mean %7.3f ms  min %7.3f ms\n", o.median, o.mean, o.min);
    std::printf("  bare client median %7.3f ms  mean %7.3f ms  min %7.3f ms\n", b.median, b.mean, b.min);
    // A ratio above 1 means that the backend took longer than the bare client.
    std::printf("  ratio of medians %.3f, of means %.3f\n", o.median / b.median, o.mean / b.mean);
}

// The recursion counts from 1 to 1000 and the cross join pairs that list with itself, giving 1000
// * 1000 rows. The numbers are distinct and run from 1 * 1000 + 1 = 1001 to 1000 * 1000 + 1000 =
// 1001000. Building the million from a join keeps the recursion 1000 deep.
const char *MillionRows =
    "WITH RECURSIVE r (n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT n + 1 FROM r WHERE n < 1000) "
    "SELECT a.n * 1000 + b.n, 'row ' || (a.n * 1000 + b.n) || ' of a million' FROM r a CROSS JOIN r b";

// Straight into one store, or in packets of 500 rows handed over with RowStore::append as the
// connection's worker does.
void benchFetchAll(const Target &target, bool packets)
{
    auto backend = dal::createFirebirdBackend();
    backend->open(settingsFor(target));
    // Read after the connection is open, so the growth reported below leaves out what connecting
    // costs.
    const qint64 rssBefore = procStatus("VmRSS");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    auto cursor = backend->execute(QString::fromLatin1(MillionRows));
    dal::RowStore all;
    all.reset(cursor->fields());
    dal::RowStore packet;
    qint64 firstPacketNs = -1;
    for (;;) {
        int got = 0;
        // The packet is handed over with std::move, so it is reset with the cursor's fields before
        // it is filled again.
        if (packets) {
            packet.reset(cursor->fields());
            got = cursor->fetch(packet, 500);
            all.append(std::move(packet));
        } else {
            got = cursor->fetch(all, 500);
        }
        if (firstPacketNs < 0)
            firstPacketNs = clock.nsecsElapsed();
        // A short packet marks the end. One million rows make 2000 full packets, so the loop ends
        // on the 2001st fetch, which returns 0 rows.
        if (got < 500)
            break;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    // Wall and CPU time are already taken, so ending the cursor is not in them. It has to go
    // before backend->close(), while its transaction still has a connection.
    cursor.reset();
    std::printf("fetch-all of 1,000,000 rows into a RowStore, %s, %s:\n", target.label,
                packets ? "packets of 500 appended" : "fetched straight into the store");
    std::printf("  rows %lld, first packet %.1f ms, all %.2f s wall, %.2f s CPU of this process\n",
                static_cast<long long>(all.rowCount()), double(firstPacketNs) / 1e6, seconds, cpu);
    std::printf("  RowStore %.1f MiB; resident +%.1f MiB (%.1f MiB before, %.1f MiB after)\n",
                double(all.memoryBytes()) / 1048576.0, double(procStatus("VmRSS") - rssBefore) / 1048576.0,
                double(rssBefore) / 1048576.0, double(procStatus("VmRSS")) / 1048576.0);
    backend->close();
}

// The lower bound for benchFetchAll: the same query is fetched row by row into one buffer that is
// overwritten each time. The attach and the start of the transaction come before the clock starts.
void benchBareWalk(const Target &target)
{
    const QByteArray name = target.database.toUtf8();
    const QByteArray dpb = dpbFor(target);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData());
    CHECK(status, "attach");
    isc_tr_handle tr = 0;
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
    CHECK(status, "start");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &db, &stmt);
    std::vector<char> area(XSQLDA_LENGTH(2), 0);
    auto *da = reinterpret_cast<XSQLDA *>(area.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 2;
    isc_dsql_prepare(status, &tr, &stmt, 0, MillionRows, SQL_DIALECT_V6, da);
    CHECK(status, "prepare");
    // Eight bytes for the number, then the text column: a two-byte length followed by up to sqllen
    // characters. sqllen is known only after the prepare, so the buffer cannot be sized earlier.
    std::vector<char> buffer(8 + 2 + std::size_t(da->sqlvar[1].sqllen) + 8);
    short nulls[2];
    da->sqlvar[0].sqldata = buffer.data();
    da->sqlvar[0].sqlind = &nulls[0];
    da->sqlvar[1].sqldata = buffer.data() + 8;
    da->sqlvar[1].sqlind = &nulls[1];
    isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr);
    CHECK(status, "execute");
    long long rows = 0;
    // The fetch returns 0 for a row and 100 after the last one.
    while (isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, da) == 0)
        ++rows;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("bare client walk of the same rows (no storage), %s: rows %lld, %.2f s wall, %.2f s CPU\n", target.label,
                rows, seconds, cpuSeconds() - cpuBefore);
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
}

// Makes a new database file and returns its path. CREATE DATABASE refuses an existing file, so one
// left by a run that ended through fail() is removed first. The statement starts with null handles
// and attaches db itself, hence the detach. The path goes between single quotes unescaped and must
// not contain one.
QString createEmbeddedDatabase(const QString &path)
{
    QFile::remove(path);
    const QByteArray sql = QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8")
                               .arg(path)
                               .toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    CHECK(status, "create database");
    isc_detach_database(status, &db);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 2, the smallest count at which both
    // orders of the alternation occur.
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    const QString services = env("QUILLON_SERVICES_DIR", QStringLiteral("/var/tmp/quillon-services"));
    // The same lock folder as the test server, as scripts/test-env.sh sets it.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", (services + QStringLiteral("/fb/lock")).toLocal8Bit());

    const QString file = createEmbeddedDatabase(env("QUILLON_TEST_FB_DIR", services + QStringLiteral("/fb/data"))
                                                + QStringLiteral("/bench_firebird.fdb"));
    // The empty password makes dpbFor leave the password item out.
    const Target embedded{"embedded file", file, QStringLiteral("SYSDBA"), QString()};
    const Target server{"server 127.0.0.1/53050",
                        env("QUILLON_TEST_FB_HOST", QStringLiteral("127.0.0.1")) + QLatin1Char('/')
                            + env("QUILLON_TEST_FB_PORT", QStringLiteral("53050")) + QLatin1Char(':')
                            + env("QUILLON_TEST_FB_DB", services + QStringLiteral("/fb/data/quillon.fdb")),
                        env("QUILLON_TEST_FB_USER", QStringLiteral("QUILLON")),
                        env("QUILLON_TEST_FB_PASSWORD", QStringLiteral("quillon_pw"))};
    try {
        benchConnect(embedded, runs);
        benchConnect(server, runs);
        // Packets first: the first large growth of the heap in the process is where a costly append shows.
        benchFetchAll(embedded, true);
        benchFetchAll(embedded, false);
        benchBareWalk(embedded);
        benchFetchAll(server, true);
        benchFetchAll(server, false);
        benchBareWalk(server);
        // The high-water mark covers the whole process, so it belongs to the most demanding of the
        // steps above and not to the last one.
        std::printf("peak resident (VmHWM) %.1f MiB\n", double(procStatus("VmHWM")) / 1048576.0);
    } catch (const dal::DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        QFile::remove(file);
        return 1;
    }
    QFile::remove(file);
    return 0;
}
