#include "dal/backends/odbc/odbcconnectionstring.h"

#include <QRegularExpression>

namespace dal::odbc {

QString braced(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

HostPort splitHostPort(const QString &server)
{
    // \z, not $: a '$' also matches before a final line break, which would then be dropped from
    // the server the user typed.
    static const QRegularExpression bracketed(QStringLiteral(R"(^\[([^\]]*)\][:,](\d+)\z)"));
    static const QRegularExpression plain(QStringLiteral(R"(^([^:,]*)[:,](\d+)\z)"));
    static const QRegularExpression comma(QStringLiteral(R"(^(.*),(\d+)\z)"));
    for (const QRegularExpression *form : {&bracketed, &plain, &comma}) {
        const QRegularExpressionMatch match = form->match(server);
        if (match.hasMatch())
            return {match.captured(1), match.captured(2)};
    }
    return {server, {}};
}

namespace {

void addAttribute(QStringList &parts, const char *name, const QString &value)
{
    parts.append(QLatin1String(name) + QLatin1Char('=') + braced(value));
}

void addIfGiven(QStringList &parts, const char *name, const QString &value)
{
    if (!value.isEmpty())
        addAttribute(parts, name, value);
}

} // namespace

QString connectionString(OdbcFlavor flavor, const ParamList &params)
{
    QStringList parts;
    switch (flavor) {
    case OdbcFlavor::DataSource:
        break;
    case OdbcFlavor::SqlServer: {
        // FreeTDS takes the port as an attribute of its own; a port left inside SERVER is read as
        // part of the host name. 7.4 is the protocol of SQL Server 2012 and later.
        const HostPort server = splitHostPort(params.value(QStringLiteral("Server")));
        parts.append(QStringLiteral("DRIVER={FreeTDS}"));
        addAttribute(parts, "SERVER", server.host);
        addIfGiven(parts, "PORT", server.port);
        addIfGiven(parts, "DATABASE", params.value(QStringLiteral("Database")));
        addIfGiven(parts, "UID", params.value(QStringLiteral("User_Name")));
        addIfGiven(parts, "PWD", params.value(QStringLiteral("Password")));
        parts.append(QStringLiteral("TDS_Version=7.4"));
        break;
    }
    case OdbcFlavor::Access:
        // mdbtools knows no braces (it would look for a file named "{...}") and reads DBQ up to the
        // next ';': the path goes bare, and the backend refuses a path holding ';'.
        parts.append(QStringLiteral("DRIVER={MDBTools}"));
        parts.append(QStringLiteral("DBQ=") + params.value(QStringLiteral("Database")));
        break;
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace dal::odbc
