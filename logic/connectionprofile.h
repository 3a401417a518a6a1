#pragma once

#include "logic/sqldialect.h"

#include <QString>
#include <QStringList>

namespace logic {

// The kinds of database; each has one row in connectionkinds.h.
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
    // Whether Connect leaves only this kind's tab visible.
    bool hidesOtherTabs;
};

// What Connect gives the driver for what the user typed on the kind's tab.
ConnectionProfile connectionProfile(ConnectionKind kind, const ConnectionFields &fields);

} // namespace logic
