#pragma once

#include "dal/backends/clientlibrary.h"

#include <sql.h>
#include <sqlext.h>

#define QUILLON_ODBC_FUNCTIONS(X) \
    X(freeHandle, SQLFreeHandle) \
    X(setConnectAttrW, SQLSetConnectAttrW) \
    X(fetch, SQLFetch) \
    X(allocHandle, SQLAllocHandle) \
    X(getData, SQLGetData) \
    X(numResultCols, SQLNumResultCols) \
    X(tablesW, SQLTablesW) \
    X(setEnvAttr, SQLSetEnvAttr) \
    X(rowCount, SQLRowCount) \
    X(moreResults, SQLMoreResults) \
    X(getDiagRecW, SQLGetDiagRecW) \
    X(endTran, SQLEndTran) \
    X(disconnect, SQLDisconnect) \
    X(describeColW, SQLDescribeColW) \
    X(primaryKeysW, SQLPrimaryKeysW) \
    X(prepareW, SQLPrepareW) \
    X(prepare, SQLPrepare) \
    X(getInfoW, SQLGetInfoW) \
    X(getConnectAttrW, SQLGetConnectAttrW) \
    X(execute, SQLExecute) \
    X(execDirectW, SQLExecDirectW) \
    X(execDirect, SQLExecDirect) \
    X(driverConnectW, SQLDriverConnectW) \
    X(dataSourcesW, SQLDataSourcesW) \
    X(connectW, SQLConnectW) \
    X(columnsW, SQLColumnsW) \
    X(colAttributeW, SQLColAttributeW) \
    X(cancel, SQLCancel) \
    X(bindParameter, SQLBindParameter)

namespace dal::odbc {

// The ODBC driver manager's functions, resolved from unixODBC when an ODBC connection first opens
// or the data sources are first listed: the program starts without mapping the library.
struct Api
{
    QUILLON_ODBC_FUNCTIONS(QUILLON_CLIENT_FUNCTION_MEMBER)
};

// Loads the driver manager once for the process and returns its functions; throws DbError when it
// cannot.
const Api &api();

} // namespace dal::odbc
