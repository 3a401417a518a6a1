#pragma once

#include "dal/backends/clientlibrary.h"

#include <libpq-fe.h>

#include <QString>

#define QUILLON_LIBPQ_FUNCTIONS(X) \
    X(connectdbParams, PQconnectdbParams) \
    X(status, PQstatus) \
    X(errorMessage, PQerrorMessage) \
    X(finish, PQfinish) \
    X(setNoticeProcessor, PQsetNoticeProcessor) \
    X(transactionStatus, PQtransactionStatus) \
    X(parameterStatus, PQparameterStatus) \
    X(sendQuery, PQsendQuery) \
    X(setSingleRowMode, PQsetSingleRowMode) \
    X(getResult, PQgetResult) \
    X(exec, PQexec) \
    X(execParams, PQexecParams) \
    X(resultStatus, PQresultStatus) \
    X(resultErrorField, PQresultErrorField) \
    X(resultErrorMessage, PQresultErrorMessage) \
    X(clear, PQclear) \
    X(ntuples, PQntuples) \
    X(nfields, PQnfields) \
    X(fname, PQfname) \
    X(ftype, PQftype) \
    X(fmod, PQfmod) \
    X(ftable, PQftable) \
    X(ftablecol, PQftablecol) \
    X(getvalue, PQgetvalue) \
    X(getlength, PQgetlength) \
    X(getisnull, PQgetisnull) \
    X(cmdTuples, PQcmdTuples) \
    X(cmdStatus, PQcmdStatus) \
    X(putCopyEnd, PQputCopyEnd) \
    X(getCopyData, PQgetCopyData) \
    X(freemem, PQfreemem) \
    X(getCancel, PQgetCancel) \
    X(freeCancel, PQfreeCancel) \
    X(cancel, PQcancel) \
    X(socket, PQsocket)

namespace dal::pg {

// The libpq functions the PostgreSQL backend calls, resolved from the library at run time.
struct Api
{
    QUILLON_LIBPQ_FUNCTIONS(QUILLON_CLIENT_FUNCTION_MEMBER)
};

// The soname the PostgreSQL backend loads unless told otherwise.
QString defaultLibraryName();

// Loads the library once per name and returns its functions; throws DbError when it cannot.
const Api &api(const QString &libraryName);

} // namespace dal::pg
