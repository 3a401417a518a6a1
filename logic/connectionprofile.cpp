#include "logic/connectionprofile.h"

namespace logic {

namespace {
QString line(const char *name, const QString &value)
{
    return QString::fromLatin1(name) + QLatin1Char('=') + value;
}
} // namespace

ConnectionProfile connectionProfile(ConnectionKind kind, const ConnectionFields &f)
{
    using ui::SqlDialect;
    switch (kind) {
    case ConnectionKind::ODBC:
        return {QStringLiteral("ODBC"),
                {line("DataSource", f.dataSource), line("User_Name", f.user), line("Password", f.password)},
                SqlDialect::sqlStandard, true};
    case ConnectionKind::PostgreSQL:
        return {QStringLiteral("PG"),
                {line("Server", f.server), line("Database", f.database), line("User_Name", f.user),
                 line("Password", f.password), line("Port", f.port)},
                SqlDialect::sqlPostgres, true};
    case ConnectionKind::MySQL:
        return {QStringLiteral("MySQL"),
                {line("Server", f.server), line("Database", f.database), line("User_Name", f.user),
                 line("Password", f.password), line("Port", f.port)},
                SqlDialect::sqlMySQL, true};
    case ConnectionKind::SQLite:
        // The library's normal locking and full synchronous writing, whatever its build defaults.
        return {QStringLiteral("SQLite"),
                {line("Database", f.database), line("LockingMode", QStringLiteral("Normal")),
                 line("Synchronous", QStringLiteral("Full"))},
                SqlDialect::sqlStandard, true};
    case ConnectionKind::MSSQL:
        return {QStringLiteral("MSSQL"),
                {line("Server", f.server), line("Database", f.database), line("User_Name", f.user),
                 line("Password", f.password)},
                SqlDialect::sqlMSSQL2K, true};
    case ConnectionKind::MSAccess:
        return {QStringLiteral("MSAcc"), {line("Database", f.database)}, SqlDialect::sqlStandard, true};
    case ConnectionKind::Interbase:
        return {QStringLiteral("IB"),
                {line("Database", f.database), line("User_Name", f.user), line("Password", f.password)},
                SqlDialect::sqlInterbase6, false};
    }
    return {};
}

} // namespace logic
