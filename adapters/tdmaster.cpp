/*
 * Turns property values into text lines written to the connection's own parameters and to
 * localParams, and reads them back from the connection's side. The provider has to be set first:
 * setSystem, setServer and setPort look at driverId() when they are called and choose their lines
 * by it, and setProvider does not redo their work. Pooling comes last, since setPooled(true)
 * empties the connection's own list and builds the definition from localParams.
 */
#include "adapters/tdmaster.h"

#include "dal/connectiondefinitions.h"

#include <QCoreApplication>

namespace adapters {

namespace {

const QString kDriverId = QStringLiteral("DriverID");
const QString kDataSource = QStringLiteral("DataSource");
const QString kServer = QStringLiteral("Server");
const QString kPort = QStringLiteral("Port");
const QString kDatabase = QStringLiteral("Database");
const QString kUserName = QStringLiteral("User_Name");
const QString kPassword = QStringLiteral("Password");
const QString kPooled = QStringLiteral("Pooled");
const QString kOdbcAdvanced = QStringLiteral("ODBCAdvanced");

// Folder separators of both path conventions and a drive prefix count, so that a path written for
// the other system is still taken as a path and not as a file beside the program.
bool hasFolderPart(const QString &path)
{
    // "..\shop.sdb" and "C:shop.sdb" count as paths, "shop.sdb" does not. The size test must stay
    // ahead of at(1), which may not be called beyond the end of the string.
    return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter());
}

QString serverPart(const QString &server)
{
    // The closing semicolon lets the callers append "Port=...;" directly; an empty server adds
    // nothing at all.
    return server.isEmpty() ? QString() : QStringLiteral("Servername=") + server + QLatin1Char(';');
}

} // namespace

TDMasterLocale::TDMasterLocale(QObject *AOwner) : dal::Connection(AOwner)
{
    dal::ConnectionOptions &o = options();
    o.resource.autoReconnect = true;
    o.resource.silentMode = true;

    o.format.strsEmpty2Null = false;
    o.format.strsTrim = true;
    o.format.maxStringSize = 8192;

    o.loginPrompt = false;

    using dal::DataType;
    o.format.mapRules = {
        {DataType::BCD, DataType::Extended},
        {DataType::FmtBCD, DataType::Extended},
        {DataType::WideMemo, DataType::WideString},
        {DataType::Memo, DataType::AnsiString},
    };
    o.format.ownMapRules = true;

    o.resource.paramCreate = false;
    o.resource.macroCreate = false;
    o.resource.paramExpand = false;
    o.resource.macroExpand = false;

    o.update.checkRequired = false;
    o.update.checkReadOnly = false;
}

TDMasterLocale::~TDMasterLocale() = default;

void TDMasterLocale::setInBoth(const QString &key, const QString &value)
{
    // Writing both lists together keeps localParams complete, so the values survive when setPooled
    // clears the connection's own list.
    params().setValue(key, value);
    localParams.setValue(key, value);
}

QString TDMasterLocale::Provider() const
{
    return driverId();
}

void TDMasterLocale::setProvider(const QString &value)
{
    const QString driver = value == QLatin1String("MSDASQL.1") ? QStringLiteral("ODBC") : value;
    // The driver is kept in two places: the other setters ask driverId(), while the name of a
    // pooled definition takes it from localParams.
    setDriverId(driver);
    setInBoth(kDriverId, driver);
    if (params().value(kDriverId) == QLatin1String("SQLite")) {
        setInBoth(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
        setInBoth(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    }
}

QString TDMasterLocale::System() const
{
    // Holds the ODBC data source only; a SQLite file given to setSystem is read back through
    // Database().
    return params().value(kDataSource);
}

void TDMasterLocale::setSystem(const QString &value)
{
    // With the program in /opt/app, "shop.sdb" becomes "/opt/app/shop.sdb" for SQLite. Under a
    // driver other than these two the value is not stored.
    const QString driver = driverId();
    if (driver == QLatin1String("ODBC")) {
        setInBoth(kDataSource, value);
    } else if (driver == QLatin1String("SQLite")) {
        const QString file =
            hasFolderPart(value) ? value : QCoreApplication::applicationDirPath() + QLatin1Char('/') + value;
        setInBoth(kDatabase, file);
    }
}

QString TDMasterLocale::Server() const
{
    return params().value(kServer);
}

void TDMasterLocale::setServer(const QString &value)
{
    setInBoth(kServer, value);
    const QString driver = driverId();
    if (driver == QLatin1String("ODBC")) {
        // The stored port text counts as it stands, "0" included (unlike setPort below).
        const QString port = params().value(kPort);
        // Read back from the list, so the server must have been stored above. Server "db1" with
        // stored port "5433" gives "Servername=db1;Port=5433;".
        QString text = serverPart(params().value(kServer));
        if (!port.isEmpty())
            text += QStringLiteral("Port=") + port + QLatin1Char(';');
        setInBoth(kOdbcAdvanced, text);
    }
    if (driver == QLatin1String("PG"))
        params().setValue(QStringLiteral("UnknownFormat"), QStringLiteral("BYTEA"));
}

int TDMasterLocale::Port() const
{
    bool ok = false;
    // A missing or non-numeric port text gives 0 instead of an error.
    const int port = params().value(kPort).toInt(&ok);
    return ok ? port : 0;
}

void TDMasterLocale::setPort(int value)
{
    const QString driver = driverId();
    int port = value;
    // Only 0 is replaced, so setPort(0) stores 5432 for "PG" and 3306 for "MySQL", whatever the
    // case of the driver name; with other drivers it stores "0".
    if (value == 0) {
        if (driver.compare(QLatin1String("pg"), Qt::CaseInsensitive) == 0)
            port = 5432;
        else if (driver.compare(QLatin1String("mysql"), Qt::CaseInsensitive) == 0)
            port = 3306;
    }
    params().setValue(kPort, QString::number(port));
    if (driver == QLatin1String("ODBC")) {
        QString text = serverPart(params().value(kServer));
        if (port != 0)
            text += QStringLiteral("Port=") + QString::number(port) + QLatin1Char(';');
        setInBoth(kOdbcAdvanced, text);
    }
    localParams.setValue(kPort, QString::number(port));
}

QString TDMasterLocale::Database() const
{
    return params().value(kDatabase);
}

void TDMasterLocale::setDatabase(const QString &value)
{
    setInBoth(kDatabase, value);
}

QString TDMasterLocale::UserName() const
{
    return params().value(kUserName);
}

void TDMasterLocale::setUserName(const QString &value)
{
    setInBoth(kUserName, value);
}

QString TDMasterLocale::Password() const
{
    return params().value(kPassword);
}

void TDMasterLocale::setPassword(const QString &value)
{
    setInBoth(kPassword, value);
}

QString TDMasterLocale::AutoConnectionDefName() const
{
    // Empty parts keep their underscore: "PG_db1_sales_anna_5432" becomes "PG_db1_sales_anna_"
    // without a port. The password is not part of the name.
    return QStringList{
        localParams.value(kDriverId),
        localParams.value(kServer),
        localParams.value(kDatabase),
        localParams.value(kUserName),
        localParams.value(kPort),
    }
        .join(QLatin1Char('_'));
}

void TDMasterLocale::setPooled(bool value)
{
    if (value == fPooled)
        return;
    if (!value) {
        fPooled = false;
        localParams.setValue(kPooled, QStringLiteral("False"));
        setConnectionDefName(QString());
        params().setValue(kPooled, QStringLiteral("False"));
        return;
    }
    // Moving a live connection onto a definition would leave it inconsistent with its link.
    if (connected())
        return;

    // Has to precede the making of the definition below, which receives localParams with this line
    // in it.
    localParams.setValue(kPooled, QStringLiteral("True"));
    params().clear();
    params().setValue(kPassword, localParams.value(kPassword));

    const QString name = AutoConnectionDefName();
    dal::ConnectionDefinitions &definitions = dal::ConnectionDefinitions::instance();
    // A definition already registered under this name is used as it stands, so connections with
    // the same five values share it and localParams is not merged into it.
    if (!definitions.contains(name))
        definitions.add(dal::ConnectionDefinition{name, localParams.value(kDriverId), localParams});
    setConnectionDefName(name);
    fPooled = true;
}

} // namespace adapters
