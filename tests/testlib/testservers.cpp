/*
 * Turns environment variables and built-in defaults into the parameter lists that tests connect
 * with, and prepares the files and client settings the local databases need. Settings with a
 * default go through env(), and the folder defaults build on servicesDir() or sourceDir().
 * createFirebirdDatabase() and odbcSource() call exportClientEnvironment() before anything else,
 * because the database clients read those variables from the environment.
 */
#include "tests/testlib/testservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

namespace testservers {

QString env(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset, so an empty QUILLON_TEST_PG_PORT still
    // gives 55432.
    return value.isEmpty() ? fallback : value;
}

QString servicesDir()
{
    return env("QUILLON_SERVICES_DIR", QStringLiteral("/var/tmp/quillon-services"));
}

static dal::ParamList serverParams(const char *prefix, const QString &defaultPort)
{
    // Joins the parts of a variable name: "PG" and "HOST" give QUILLON_TEST_PG_HOST. The returned
    // array is a temporary that lives to the end of the full expression, so constData() stays
    // valid while env() reads it.
    const auto key = [prefix](const char *suffix) {
        return QByteArray("QUILLON_TEST_") + prefix + '_' + suffix;
    };
    dal::ParamList params;
    params.add(QStringLiteral("Server"), env(key("HOST").constData(), QStringLiteral("127.0.0.1")));
    params.add(QStringLiteral("Database"), env(key("DB").constData(), QStringLiteral("quillon")));
    params.add(QStringLiteral("User_Name"), env(key("USER").constData(), QStringLiteral("quillon")));
    params.add(QStringLiteral("Password"), env(key("PASSWORD").constData(), QStringLiteral("quillon_pw")));
    params.add(QStringLiteral("Port"), env(key("PORT").constData(), defaultPort));
    return params;
}

dal::ParamList postgres() { return serverParams("PG", QStringLiteral("55432")); }
dal::ParamList mariadb() { return serverParams("MY", QStringLiteral("53306")); }

QString firebirdDir()
{
    const QString dir = env("QUILLON_TEST_FB_DIR", servicesDir() + QStringLiteral("/fb/data"));
    // mkpath() creates missing parent folders too and succeeds when the folder already exists, so
    // repeated calls do no harm.
    QDir().mkpath(dir);
    return dir;
}

QString createFirebirdDatabase(const QString &fileName)
{
    exportClientEnvironment();
    const QString path = firebirdDir() + QLatin1Char('/') + fileName;
    // A file left by an earlier run has to go first: the check at the end looks only at whether
    // the file exists, and a stale one would pass for a new database.
    QFile::remove(path);
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted(10000))
        return {};
    isql.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n")
                   .arg(path)
                   .toUtf8());
    // End of input is what makes isql quit after the statement. With the channel left open it
    // would wait for more, and waitForFinished() would use up its 30 seconds.
    isql.closeWriteChannel();
    isql.waitForFinished(30000);
    // An empty result tells the caller that no database was created.
    return QFileInfo::exists(path) ? path : QString();
}

QString sourceDir() { return env("QUILLON_SOURCE_DIR", QStringLiteral(QUILLON_DEFAULT_SOURCE_DIR)); }

QString accessSample()
{
    QString path = qEnvironmentVariable("QUILLON_TEST_MDB");
    if (path.isEmpty())
        path = sourceDir() + QStringLiteral("/../shared/fixtures/DateTestDatabase.mdb");
    // A path taken from the environment may be relative; callers get it absolute, resolved against
    // the current folder.
    if (QFileInfo::exists(path))
        return QFileInfo(path).absoluteFilePath();
    if (!qEnvironmentVariableIsEmpty("QUILLON_REQUIRE_ALL_DATABASES"))
        QTest::qFail(qPrintable(QStringLiteral("the MS Access sample %1 is missing and QUILLON_REQUIRE_ALL_DATABASES is set")
                                    .arg(QDir::cleanPath(path))),
                     __FILE__, __LINE__);
    return {};
}

QString odbcSqliteDsn() { return QStringLiteral("quillon_sqlite"); }
QString odbcPostgresDsn() { return QStringLiteral("beta_pg"); }
QString odbcMariaDbDsn() { return QStringLiteral("gamma_mariadb"); }

QStringList odbcDataSourcesInListOrder()
{
    // Two sorted runs one after the other: four user names, then two system names. Sorting the
    // whole list, or dropping the repeated name, would break the expected order.
    return {QStringLiteral("Alpha_sqlite"), QStringLiteral("beta_pg"), QStringLiteral("Delta_sqlite"),
            QStringLiteral("quillon_sqlite"),
            QStringLiteral("Alpha_sqlite"), QStringLiteral("gamma_mariadb")};
}

dal::ParamList sqliteFile(const QString &path, bool bare)
{
    dal::ParamList params;
    params.add(QStringLiteral("Database"), path);
    if (!bare) {
        params.add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
        params.add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    }
    return params;
}

dal::ParamList firebirdFile(const QString &path)
{
    dal::ParamList params;
    params.add(QStringLiteral("Database"), path);
    params.add(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    params.add(QStringLiteral("Password"), QStringLiteral("masterkey"));
    return params;
}

dal::ParamList odbcSource(const QString &dataSource, const dal::ParamList &login)
{
    exportClientEnvironment();
    dal::ParamList params;
    params.add(QStringLiteral("DataSource"), dataSource);
    params.add(QStringLiteral("User_Name"), login.value(QStringLiteral("User_Name")));
    params.add(QStringLiteral("Password"), login.value(QStringLiteral("Password")));
    return params;
}

int closedPort()
{
    // Bind and release: the port was free a moment ago and nothing of ours listens on it now.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number must be read before close(), since
    // serverPort() gives 0 once the server stops listening.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

void exportClientEnvironment()
{
    const QString base = servicesDir();
    // Each variable is filled in only when unset or empty, so a caller's own setup wins and a
    // second call changes nothing already exported.
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        qputenv("ODBCINI", (base + QStringLiteral("/odbc/user.ini")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        qputenv("ODBCSYSINI", (base + QStringLiteral("/odbc/sys")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        // The lock folder is created before its path is exported, because Firebird keeps its lock
        // files there.
        QDir().mkpath(base + QStringLiteral("/fb/lock"));
        qputenv("FIREBIRD_LOCK", (base + QStringLiteral("/fb/lock")).toLocal8Bit());
    }
}

} // namespace testservers
