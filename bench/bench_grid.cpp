// bench-needs: services
// The result grid through the window: time from Open to the first packet in the grid for tables of
// 1,000, 1,000,000 and 10,000,000 rows (it must not grow with the table), and Ctrl+End over a
// million rows of six columns beside the vendor's own client writing the same rows to /dev/null.
// Each measurement runs in a child process of its own so that its peak memory (VmHWM) is its own.
// Usage: bench_grid [fetch-all] [SQLite|PG|MySQL ...]; "fetch-all" leaves the first-rows runs out.
#include "ui/application.h"
#include "ui/formquillon.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

QString env(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

struct Server
{
    QString host, port, db, user, password;
};

// Joins prefix and suffix to a variable name, so "PG" and "HOST" read QUILLON_TEST_PG_HOST. The
// byte array made by key() lives until the end of the full expression, long enough for env() to
// use its pointer.
Server server(const char *prefix, const QString &port)
{
    const auto key = [prefix](const char *suffix) { return QByteArray("QUILLON_TEST_") + prefix + '_' + suffix; };
    return {env(key("HOST").constData(), QStringLiteral("127.0.0.1")), env(key("PORT").constData(), port),
            env(key("DB").constData(), QStringLiteral("quillon")), env(key("USER").constData(), QStringLiteral("quillon")),
            env(key("PASSWORD").constData(), QStringLiteral("quillon_pw"))};
}

// Both are filled during static initialisation, before main runs, so the environment has to be set
// before the process starts. The child processes inherit it and arrive at the same servers.
const Server pg = server("PG", QStringLiteral("55432"));
const Server my = server("MY", QStringLiteral("53306"));

// Kept between runs: building ten million rows takes longer than measuring them.
QString sqliteFile()
{
    const QString dir = env("QUILLON_BENCH_DATA", QStringLiteral("/var/tmp/quillon-bench"));
    QDir().mkpath(dir);
    return dir + QStringLiteral("/grid.sdb");
}

// Replaces the driver and all parameters of the window's connection, so nothing that the form set
// up beforehand leaks into the measurement. A kind other than SQLite or PG gets the MySQL server's
// settings.
void configure(dal::Connection &connection, const QString &kind)
{
    connection.setDriverId(kind);
    dal::ParamList &params = connection.params();
    params = dal::ParamList();
    if (kind == QStringLiteral("SQLite")) {
        params.add(QStringLiteral("Database"), sqliteFile());
        params.add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
        params.add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
        return;
    }
    const Server &s = kind == QStringLiteral("PG") ? pg : my;
    params.add(QStringLiteral("Server"), s.host);
    params.add(QStringLiteral("Port"), s.port);
    params.add(QStringLiteral("Database"), s.db);
    params.add(QStringLiteral("User_Name"), s.user);
    params.add(QStringLiteral("Password"), s.password);
}

// The key must include its colon. From "VmHWM: 123456 kB" the rest is trimmed and cut at the first
// blank, leaving 123456. An unreadable file or a missing key gives -1.
long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

double ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// A numbers table of n rows (one integer column).
QString numbersTable(qint64 n) { return QStringLiteral("bg_n%1").arg(n); }

// Returns the SQL that makes the table with v = 7 * id. For SQLite the list holds the lines of one
// script, where the second and third line form a single INSERT; for the others it is one complete
// statement. seq_1_to_N is a virtual table of MariaDB's SEQUENCE engine. The largest v,
// 70,000,000, still fits a 32-bit integer.
QStringList createNumbers(const QString &kind, qint64 n)
{
    const QString table = numbersTable(n);
    if (kind == QStringLiteral("SQLite"))
        return {QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v INTEGER);").arg(table),
                QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1)").arg(n),
                QStringLiteral("INSERT INTO %1 SELECT x, x * 7 FROM c;").arg(table)};
    if (kind == QStringLiteral("PG"))
        return {QStringLiteral("CREATE TABLE %1 AS SELECT g AS id, g * 7 AS v FROM generate_series(1, %2) AS g").arg(table).arg(n)};
    return {QStringLiteral("CREATE TABLE %1 ENGINE=InnoDB AS SELECT seq AS id, seq * 7 AS v FROM seq_1_to_%2").arg(table).arg(n)};
}

QString sixColumns() { return QStringLiteral("bg_six"); }

// The same million rows in three dialects, so that the databases deliver comparable data. Row
// 10000 has the code C27 (10000 - 9973), the amount 13700 and a NULL note, as every fifth row
// does. The accented letters make the text more than plain ASCII.
QStringList createSix(const QString &kind)
{
    const int n = 1000000;
    if (kind == QStringLiteral("SQLite"))
        return {QStringLiteral("CREATE TABLE bg_six (id INTEGER PRIMARY KEY, code VARCHAR(10), name VARCHAR(30), "
                               "amount DECIMAL(12,2), at TIMESTAMP, note VARCHAR(40));"),
                QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1)").arg(n),
                QStringLiteral("INSERT INTO bg_six SELECT x, 'C' || (x % 9973), 'name ' || x, round(x * 1.37, 2), "
                               "datetime(1700000000 + x, 'unixepoch'), CASE WHEN x % 5 = 0 THEN NULL ELSE "
                               "'caff\u00e8 n\u00ba ' || x || ' \u00fcber' END FROM c;")};
    if (kind == QStringLiteral("PG"))
        return {QStringLiteral("CREATE TABLE bg_six AS SELECT g AS id, ('C' || (g % 9973))::varchar(10) AS code, "
                               "('name ' || g)::varchar(30) AS name, round(g * 1.37, 2)::numeric(12,2) AS amount, "
                               "to_timestamp(1700000000 + g)::timestamp AS at, (CASE WHEN g % 5 = 0 THEN NULL ELSE "
                               "'caff\u00e8 n\u00ba ' || g || ' \u00fcber' END)::varchar(40) AS note "
                               "FROM generate_series(1, %1) AS g").arg(n)};
    // These are two separate statements, not the lines of one script as for SQLite. ensureTable
    // tells the cases apart by driver and list size, so a further dialect must fit one of the two
    // forms.
    return {QStringLiteral("CREATE TABLE bg_six (id INTEGER PRIMARY KEY, code VARCHAR(10), name VARCHAR(30), "
                           "amount DECIMAL(12,2), at DATETIME, note VARCHAR(40)) CHARACTER SET utf8mb4"),
            QStringLiteral("INSERT INTO bg_six SELECT seq, CONCAT('C', seq % 9973), CONCAT('name ', seq), "
                           "ROUND(seq * 1.37, 2), FROM_UNIXTIME(1700000000 + seq), IF(seq % 5 = 0, NULL, "
                           "CONCAT('caff\u00e8 n\u00ba ', seq, ' \u00fcber')) FROM seq_1_to_%1").arg(n)};
}

// Makes the table unless it already holds the rows.
void ensureTable(dal::Connection &connection, const QString &table, qint64 rows, const QStringList &create)
{
    dal::Query q;
    q.setConnection(&connection);
    // On a first run the COUNT fails because there is no table yet; that error is expected and
    // leads on to the creation. An error while creating is not caught here and reaches main, which
    // reports it.
    try {
        q.setSql({QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)});
        q.open();
        if (q.fieldText(0).toLongLong() == rows)
            return;
        q.close();
        q.setSql({QStringLiteral("DROP TABLE %1").arg(table)});
        q.execSQL();
    } catch (const dal::DbError &) {
    }
    QElapsedTimer timer;
    timer.start();
    // A SQLite script has to go over in one piece, since its single lines are not statements;
    // elsewhere the entries are sent one by one.
    if (connection.driverId() == QStringLiteral("SQLite") || create.size() == 1) {
        q.setSql(create);
        q.execSQL();
    } else {
        for (const QString &statement : create) {
            q.setSql({statement});
            q.execSQL();
        }
    }
    std::fprintf(stderr, "  (made %s with %lld rows in %.1f s)\n", qPrintable(table), rows, ms(timer) / 1000);
}

// The real main window with the parts the measurements drive. The form is declared first because
// members are initialised in that order and the others are looked up inside it. The lookups go by
// object name, and a name that no longer matches leaves a null pointer.
struct Window
{
    TFormQuillon form;
    QsciScintilla *editor = form.findChild<QsciScintilla *>(QStringLiteral("memoSQL"));
    QTableView *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid"));
    dal::Connection *connection = form.findChild<dal::Connection *>(QStringLiteral("ADConnection1"));
    dal::Query *query = form.findChild<dal::Query *>(QStringLiteral("qry"));
};

// Child: first rows of one table size. Prints "first-rows KIND ROWS ms".
int firstRows(const QString &kind, qint64 n)
{
    Window w;
    w.form.show();
    configure(*w.connection, kind);
    w.connection->setConnected(true);
    // Building the table may take far longer than the measurement, so it happens before the clock
    // starts.
    ensureTable(*w.connection, numbersTable(n), n, createNumbers(kind, n));
    // The best of three, each a fresh Open.
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        w.editor->setText(QStringLiteral("SELECT id, v FROM %1").arg(numbersTable(n)));
        QElapsedTimer timer;
        timer.start();
        w.form.actOpenSQLExecute();
        // The time is taken before the row check, so the check costs nothing in the result.
        const double took = ms(timer);
        // The grid must hold exactly the first packet of 500 rows, whatever the table size; for
        // the 1,000,000-row table min(1000000, 500) is 500. More rows would mean that the Open
        // fetched further than it should, and the timing would not be comparable.
        if (w.grid->model()->rowCount() != std::min<qint64>(n, 500)) {
            std::printf("first rows %s %lld: grid has %d rows\n", qPrintable(kind), n, w.grid->model()->rowCount());
            return 1;
        }
        best = std::min(best, took);
    }
    std::printf("%-6s first rows, %9lld-row table: %8.2f ms (Open to the first packet in the grid, best of 3)\n",
                qPrintable(kind), n, best);
    return 0;
}

// Child: Ctrl+End over the six-column table.
int fetchAll(const QString &kind)
{
    Window w;
    w.form.show();
    configure(*w.connection, kind);
    w.connection->setConnected(true);
    ensureTable(*w.connection, sixColumns(), 1000000, createSix(kind));
    // Taken after ensureTable, so that the memory used for making the table is already in the
    // starting figure and is not blamed on the fetch.
    const long hwmBefore = statusKiB("VmHWM:");
    w.editor->setText(QStringLiteral("SELECT id, code, name, amount, at, note FROM bg_six"));
    QElapsedTimer timer;
    timer.start();
    w.form.actOpenSQLExecute();
    const double open = ms(timer);
    w.grid->setFocus();
    // keyClick delivers the key press directly and returns once the grid has handled it, so the
    // next reading of the clock includes the fetch that the key sets off. The grid gets the focus
    // first, as it would from a user.
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    const double total = ms(timer);
    const int rows = w.grid->model()->rowCount();
    std::printf("%-6s fetch all: %d rows in %.0f ms (Open %.1f ms + Ctrl+End %.0f ms); row store %.1f MiB; "
                "VmHWM %.1f MiB (%.1f MiB before the Open)\n",
                qPrintable(kind), rows, total, open, total - open, double(w.query->rows().memoryBytes()) / 1048576.0,
                double(statusKiB("VmHWM:")) / 1024.0, double(hwmBefore) / 1024.0);
    // A grid that stopped short of the million rows makes the child fail, and main carries that
    // into its own exit code.
    return rows == 1000000 ? 0 : 1;
}

// The vendor's client writing the same rows to /dev/null.
void vendorClient(const QString &kind)
{
    const QString select = QStringLiteral("SELECT id, code, name, amount, at, note FROM bg_six");
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList args;
    if (kind == QStringLiteral("SQLite")) {
        program = QStringLiteral("sqlite3");
        args = {QStringLiteral("-tabs"), sqliteFile(), select};
    } else if (kind == QStringLiteral("PG")) {
        program = QStringLiteral("psql");
        // The password goes through the environment, because psql takes none on its command line
        // and would otherwise ask for it.
        environment.insert(QStringLiteral("PGPASSWORD"), pg.password);
        // FETCH_COUNT makes psql read through a cursor in portions of 500 rows. Without it the
        // whole result would be collected in memory before the first row is written.
        args = {QStringLiteral("-At"), QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=500"), QStringLiteral("-h"), pg.host,
                QStringLiteral("-p"), pg.port, QStringLiteral("-U"), pg.user, QStringLiteral("-d"), pg.db,
                QStringLiteral("-c"), select};
    } else {
        // --quick has the client write rows as they arrive instead of buffering the result first.
        program = QStringLiteral("mariadb");
        environment.insert(QStringLiteral("MYSQL_PWD"), my.password);
        args = {QStringLiteral("--quick"), QStringLiteral("--batch"), QStringLiteral("-h"), my.host, QStringLiteral("-P"),
                my.port, QStringLiteral("-u"), my.user, my.db, QStringLiteral("-e"), select};
    }
    client.setProcessEnvironment(environment);
    QElapsedTimer timer;
    // The measured time includes starting the program and its login. A failing client is reported
    // with its error output but does not change the benchmark's exit code.
    timer.start();
    client.start(program, args);
    client.waitForFinished(-1);
    std::printf("%-6s vendor client (%s) to /dev/null: %.0f ms, exit %d%s\n", qPrintable(kind), qPrintable(program),
                ms(timer), client.exitCode(),
                client.exitCode() ? qPrintable(QStringLiteral(": ") + QString::fromLocal8Bit(client.readAllStandardError()))
                                  : "");
}

// Arguments sit at fixed places: 1 is --child, 2 the measurement, 3 the kind, 4 the row count for
// first-rows. value() gives an empty string for a missing one, so an incomplete call ends with 2
// rather than an index error.
int runChild(const QStringList &args)
{
    if (args.value(2) == QStringLiteral("first-rows"))
        return firstRows(args.value(3), args.value(4).toLongLong());
    if (args.value(2) == QStringLiteral("fetch-all"))
        return fetchAll(args.value(3));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display. Qt picks its platform when the application object
    // is created, so this has to come before it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setUpApplication();
    // A scratch settings folder: the benchmark's window must not touch the user's stored state.
    QTemporaryDir settings;
    // Set before any window exists, since settings opened earlier would still use the normal
    // folder. Each child runs through here too and gets a folder of its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QStringLiteral("--child"))
            return runChild(args);
    } catch (const dal::DbError &error) {
        std::printf("failed: %s\n", qPrintable(error.message()));
        return 1;
    }

    QStringList kinds = args.mid(1);
    const bool fetchAllOnly = kinds.value(0) == QStringLiteral("fetch-all");
    if (fetchAllOnly)
        kinds.removeFirst();
    if (kinds.isEmpty())
        kinds = {QStringLiteral("SQLite"), QStringLiteral("PG"), QStringLiteral("MySQL")};
    int status = 0;
    // Runs this same program again for one measurement and waits for it, so measurements never
    // overlap. The child prints straight to this process's output. Exit codes are combined bit by
    // bit: 0 and 1 give 1, and a later success does not clear it.
    const auto child = [&](const QStringList &childArgs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(app.applicationFilePath(), QStringList{QStringLiteral("--child")} + childArgs);
        process.waitForFinished(-1);
        status |= process.exitCode();
    };
    for (const QString &kind : kinds) {
        if (!fetchAllOnly) {
            for (const qint64 n : {qint64(1000), qint64(1000000), qint64(10000000)})
                child({QStringLiteral("first-rows"), kind, QString::number(n)});
        }
        child({QStringLiteral("fetch-all"), kind});
        // Has to follow the fetch-all child, which makes the bg_six table that the client reads.
        vendorClient(kind);
    }
    return status;
}
