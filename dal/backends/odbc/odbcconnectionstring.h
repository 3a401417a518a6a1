#pragma once

#include "dal/backends/odbc/odbcbackend.h"
#include "dal/paramlist.h"

#include <QString>

namespace dal::odbc {

// A connection-string value in braces with every '}' doubled, so that ';', '=' or braces typed in
// a field stay inside that one value.
QString braced(const QString &value);

// "host,port", "host:port" and "[v6]:port" split into host and port; anything else is all host.
struct HostPort
{
    QString host;
    QString port;
};
HostPort splitHostPort(const QString &server);

// The SQLDriverConnect string for the SQL Server and Access kinds' parameter lines. A data source
// is opened with SQLConnect instead, its name, user and password as separate arguments: psqlodbc
// keeps the braces of a braced DSN or UID as part of the value, so bracing cannot protect them.
QString connectionString(OdbcFlavor flavor, const ParamList &params);

} // namespace dal::odbc
