#include "dal/tracing.h"

namespace dal {

Q_LOGGING_CATEGORY(lcDal, "quillon.dal", QtWarningMsg)

namespace {
Q_LOGGING_CATEGORY(lcSqlite, "quillon.dal.sqlite", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPostgres, "quillon.dal.pg", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMariaDb, "quillon.dal.mariadb", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFirebird, "quillon.dal.firebird", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOdbc, "quillon.dal.odbc", QtWarningMsg)
} // namespace

TraceCategory backendTrace(const QString &driverId)
{
    if (driverId == QLatin1String("SQLite"))
        return &lcSqlite;
    if (driverId == QLatin1String("PG"))
        return &lcPostgres;
    if (driverId == QLatin1String("MySQL"))
        return &lcMariaDb;
    if (driverId == QLatin1String("IB"))
        return &lcFirebird;
    // SQL Server and Access are reached through the ODBC backend.
    if (driverId == QLatin1String("ODBC") || driverId == QLatin1String("MSSQL") || driverId == QLatin1String("MSAcc"))
        return &lcOdbc;
    return &lcDal;
}

} // namespace dal
