#pragma once

#include <sql.h>
#include <sqlext.h>

namespace dal::odbc {

// The ODBC driver manager's functions, resolved from unixODBC when an ODBC connection first opens
// or the data sources are first listed: the program starts without mapping the library.
struct Api
{
    decltype(&::SQLFreeHandle) freeHandle;
    decltype(&::SQLSetConnectAttrW) setConnectAttrW;
    decltype(&::SQLFetch) fetch;
    decltype(&::SQLAllocHandle) allocHandle;
    decltype(&::SQLGetData) getData;
    decltype(&::SQLNumResultCols) numResultCols;
    decltype(&::SQLTablesW) tablesW;
    decltype(&::SQLSetEnvAttr) setEnvAttr;
    decltype(&::SQLRowCount) rowCount;
    decltype(&::SQLMoreResults) moreResults;
    decltype(&::SQLGetDiagRecW) getDiagRecW;
    decltype(&::SQLEndTran) endTran;
    decltype(&::SQLDisconnect) disconnect;
    decltype(&::SQLDescribeColW) describeColW;
    decltype(&::SQLPrimaryKeysW) primaryKeysW;
    decltype(&::SQLPrepareW) prepareW;
    decltype(&::SQLPrepare) prepare;
    decltype(&::SQLGetInfoW) getInfoW;
    decltype(&::SQLGetConnectAttrW) getConnectAttrW;
    decltype(&::SQLExecute) execute;
    decltype(&::SQLExecDirectW) execDirectW;
    decltype(&::SQLExecDirect) execDirect;
    decltype(&::SQLDriverConnectW) driverConnectW;
    decltype(&::SQLDataSourcesW) dataSourcesW;
    decltype(&::SQLConnectW) connectW;
    decltype(&::SQLColumnsW) columnsW;
    decltype(&::SQLColAttributeW) colAttributeW;
    decltype(&::SQLCancel) cancel;
    decltype(&::SQLBindParameter) bindParameter;
};

// Loads the driver manager once for the process and returns its functions; throws DbError when it
// cannot.
const Api &api();

} // namespace dal::odbc
