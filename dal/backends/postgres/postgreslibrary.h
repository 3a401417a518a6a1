#pragma once

#include <libpq-fe.h>

#include <QString>

namespace dal::pg {

// The libpq functions the PostgreSQL backend calls, resolved from the library at run time.
struct Api
{
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQparameterStatus) parameterStatus;
    decltype(&::PQsendQuery) sendQuery;
    decltype(&::PQsetSingleRowMode) setSingleRowMode;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQexec) exec;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQfname) fname;
    decltype(&::PQftype) ftype;
    decltype(&::PQfmod) fmod;
    decltype(&::PQftable) ftable;
    decltype(&::PQftablecol) ftablecol;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQcmdStatus) cmdStatus;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQgetCopyData) getCopyData;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetCancel) getCancel;
    decltype(&::PQfreeCancel) freeCancel;
    decltype(&::PQcancel) cancel;
    decltype(&::PQsocket) socket;
};

// The soname the PostgreSQL backend loads unless told otherwise.
QString defaultLibraryName();

// Loads the library once per name and returns its functions; throws DbError when it cannot.
const Api &api(const QString &libraryName);

} // namespace dal::pg
