/*
 * Describes a test database once and uses that description on two sides: to connect the
 * application window, and to run the database's own command-line client as a timed child process.
 * A Kind built by kind() goes to connectWindow() for the first side, and to clientCommand() and
 * then runClient() for the second. clientCommand() only composes arguments and starts nothing, so
 * the command handed to runClient() has to come from the same Kind.
 */
#pragma once

#include "ui/datasource.h"
#include "ui/formquillon.h"
#include "ui/userprompts.h"

#include "dal/connection.h"
#include "dal/query.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>

// Shared by the window benchmarks: the window with answers ready for its dialogs, connected to a
// test database, and timing of the databases' own command-line clients for comparison.
namespace benchwindow {

// Answers at once without showing a dialog, so a benchmark can run unattended; errors go to
// standard error instead of a message box.
class FixedPrompts : public ui::UserPrompts
{
public:
    // Returned unchanged for each save prompt, so successive saves get the same path unless the
    // caller sets another in between.
    QString savePath;
    bool askYesNo(const QString &, const QString &) override { return true; }
    QString chooseFileToSave(const QString &, const QString &, const QString &, const QString &) override { return savePath; }
    QString chooseFileToOpen(const QString &) override { return {}; }
    void reportError(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
};

// The keys in params depend on the driver: ODBC has DataSource but no Server or Port, and SQLite
// has only Database.
struct Kind
{
    QString name;
    QString driverId;
    dal::ParamList params;
};

// The test servers of scripts/services.sh, overridable as for the tests.
inline dal::ParamList serverParams(const char *prefix, const QString &port)
{
    // Prefix and name are joined, so "PG" and "HOST" read QUILLON_TEST_PG_HOST. A variable set to
    // an empty string counts as unset and gives the fallback.
    const auto env = [prefix](const char *name, const QString &fallback) {
        const QString value = qEnvironmentVariable((QByteArray("QUILLON_TEST_") + prefix + "_" + name).constData());
        return value.isEmpty() ? fallback : value;
    };
    dal::ParamList p;
    p.add(QStringLiteral("Server"), env("HOST", QStringLiteral("127.0.0.1")));
    p.add(QStringLiteral("Port"), env("PORT", port));
    p.add(QStringLiteral("Database"), env("DB", QStringLiteral("quillon")));
    p.add(QStringLiteral("User_Name"), env("USER", QStringLiteral("quillon")));
    p.add(QStringLiteral("Password"), env("PASSWORD", QStringLiteral("quillon_pw")));
    return p;
}

// Names match exactly, case included, and one that matches no branch gives SQLite. sqliteFile is
// used only there.
inline Kind kind(const QString &name, const QString &sqliteFile)
{
    if (name == QLatin1String("PG"))
        return {name, QStringLiteral("PG"), serverParams("PG", QStringLiteral("55432"))};
    if (name == QLatin1String("MySQL"))
        return {name, QStringLiteral("MySQL"), serverParams("MY", QStringLiteral("53306"))};
    if (name == QLatin1String("IB")) {
        // The Firebird test server on loopback, as "host/port:file".
        const dal::ParamList server = serverParams("FB", QStringLiteral("53050"));
        const QString services = qEnvironmentVariable("QUILLON_SERVICES_DIR", QStringLiteral("/var/tmp/quillon-services"));
        dal::ParamList p;
        p.add(QStringLiteral("Database"), server.value(QStringLiteral("Server")) + QLatin1Char('/')
                                              + server.value(QStringLiteral("Port")) + QLatin1Char(':')
                                              + qEnvironmentVariable("QUILLON_TEST_FB_DB", services + QStringLiteral("/fb/data/quillon.fdb")));
        // Read again because the default here is upper case, while serverParams() would supply
        // lower-case quillon.
        p.add(QStringLiteral("User_Name"), qEnvironmentVariable("QUILLON_TEST_FB_USER", QStringLiteral("QUILLON")));
        p.add(QStringLiteral("Password"), server.value(QStringLiteral("Password")));
        return {name, QStringLiteral("IB"), p};
    }
    if (name == QLatin1String("ODBC")) {
        // The PostgreSQL test server through psqlodbc's data source of scripts/odbc-sources.sh.
        const dal::ParamList server = serverParams("PG", QStringLiteral("55432"));
        dal::ParamList p;
        // Only the credentials are taken from the server parameters; host, port and database are
        // not passed on from here.
        p.add(QStringLiteral("DataSource"), qEnvironmentVariable("QUILLON_BENCH_ODBC_DSN", QStringLiteral("beta_pg")));
        p.add(QStringLiteral("User_Name"), server.value(QStringLiteral("User_Name")));
        p.add(QStringLiteral("Password"), server.value(QStringLiteral("Password")));
        return {name, QStringLiteral("ODBC"), p};
    }
    dal::ParamList p;
    p.add(QStringLiteral("Database"), sqliteFile);
    return {name, QStringLiteral("SQLite"), p};
}

// The window must already contain the connection and the three actions under these names, as the
// lookups are used directly.
inline void connectWindow(TFormQuillon &window, const Kind &k)
{
    auto *c = window.findChild<dal::Connection *>(QStringLiteral("ADConnection1"));
    // Driver and parameters go in before setConnected(true), so that the connection opens with
    // them.
    c->setDriverId(k.driverId);
    c->params() = k.params;
    c->setConnected(true);
    for (const char *name : {"actMetaInfoTables", "actMetaInfoCount", "actMetaInfoFields"})
        window.findChild<QAction *>(QString::fromLatin1(name))->setEnabled(true);
}

inline void exec(dal::Connection &c, const QString &sql)
{
    dal::Query q;
    q.setConnection(&c);
    q.setSql({sql});
    q.execSQL();
}

// The client's command line reading a script from standard input.
inline QStringList clientCommand(const Kind &k, const QStringList &extra = {})
{
    // psql has no password option, so runClient() supplies it through PGPASSWORD. -X skips the
    // user's psqlrc, which could change the output.
    if (k.driverId == QLatin1String("PG"))
        return QStringList{QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                           k.params.value(QStringLiteral("Server")), QStringLiteral("-p"), k.params.value(QStringLiteral("Port")),
                           QStringLiteral("-U"), k.params.value(QStringLiteral("User_Name")), QStringLiteral("-d"),
                           k.params.value(QStringLiteral("Database"))} + extra;
    // The password is joined to -p because the client would take a separate argument as the
    // database name.
    if (k.driverId == QLatin1String("MySQL"))
        return QStringList{QStringLiteral("mariadb"), QStringLiteral("-h"), k.params.value(QStringLiteral("Server")),
                           QStringLiteral("-P"), k.params.value(QStringLiteral("Port")), QStringLiteral("-u"),
                           k.params.value(QStringLiteral("User_Name")),
                           QStringLiteral("-p") + k.params.value(QStringLiteral("Password")),
                           k.params.value(QStringLiteral("Database"))} + extra;
    if (k.driverId == QLatin1String("IB"))
        return QStringList{QStringLiteral("isql-fb"), QStringLiteral("-q"), QStringLiteral("-user"),
                           k.params.value(QStringLiteral("User_Name")), QStringLiteral("-password"),
                           k.params.value(QStringLiteral("Password"))} + extra + QStringList{k.params.value(QStringLiteral("Database"))};
    if (k.driverId == QLatin1String("ODBC"))
        return QStringList{QStringLiteral("isql"), k.params.value(QStringLiteral("DataSource")),
                           k.params.value(QStringLiteral("User_Name")), k.params.value(QStringLiteral("Password"))} + extra;
    // extra precedes the file, since sqlite3 reads a plain argument after the file name as SQL to
    // run.
    return QStringList{QStringLiteral("sqlite3")} + extra + QStringList{k.params.value(QStringLiteral("Database"))};
}

struct ClientRun
{
    double seconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

// Runs the command with input on standard input and output to outputFile (or discarded); the peak
// memory is the child's own, through /usr/bin/time.
inline ClientRun runClient(const Kind &k, const QStringList &command, const QByteArray &input, const QString &outputFile,
                           const QString &workDir)
{
    // The name is fixed, so runs that overlap need separate work folders.
    const QString timeFile = workDir + QStringLiteral("/time.txt");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), k.params.value(QStringLiteral("Password")));
    p.setProcessEnvironment(env);
    // The child writes straight to the file, so large results never pass through this process or
    // its memory.
    p.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    QElapsedTimer t;
    // Started before the launch, so the time includes process start and connecting as well as the
    // script.
    t.start();
    // %M is the peak resident size in KiB; -o keeps it apart from the client's own error output.
    p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeFile} + command);
    p.waitForStarted();
    p.write(input);
    // End of input tells the client the script is complete; without it the unlimited wait below
    // could last forever.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    ClientRun run;
    run.seconds = t.nsecsElapsed() / 1e9;
    run.exitCode = p.exitCode();
    QFile f(timeFile);
    // After a failing command, time writes a status line before the figure, hence the last line;
    // trimming keeps that from being empty. 20480 gives 20 MiB.
    if (f.open(QIODevice::ReadOnly))
        run.peakMiB = f.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    if (run.exitCode != 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(command.first()), p.readAllStandardError().constData());
    return run;
}

// Linux reports the peak in KiB over the whole life of this process. It never falls, so a later
// reading still includes earlier, larger work.
inline double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace benchwindow
