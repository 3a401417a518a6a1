#pragma once

#include "logic/sqldialect.h"

#include <QString>
#include <QStringList>

namespace logic {

// The seven kinds of database, in the order Connect tests their tabs.
enum class ConnectionKind { ODBC, PostgreSQL, MySQL, SQLite, MSSQL, MSAccess, Interbase };

// What the user typed on one connection tab; a kind reads only the fields it has.
struct ConnectionFields
{
    QString dataSource;
    QString server;
    QString port;
    QString database;  // a database name, or the file name of the file-based kinds
    QString user;
    QString password;
};

struct ConnectionProfile
{
    QString driverId;
    // name=value lines in the driver's order; every value exactly as typed, empty ones included.
    QStringList lines;
    ui::SqlDialect dialect;
    // Interbase/Firebird leaves every tab as it is; the other kinds keep only their own tab.
    bool hidesOtherTabs;
};

ConnectionProfile connectionProfile(ConnectionKind kind, const ConnectionFields &fields);

} // namespace logic
