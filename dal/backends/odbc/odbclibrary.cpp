#include "dal/backends/odbc/odbclibrary.h"

#include "dal/backends/clientlibrary.h"

namespace dal::odbc {

namespace {

std::unique_ptr<Api> load(const QString &libraryName)
{
    ClientLibrary library(libraryName, QStringLiteral("ODBC"));
    auto fns = std::make_unique<Api>();
    library.resolve(fns->freeHandle, "SQLFreeHandle");
    library.resolve(fns->setConnectAttrW, "SQLSetConnectAttrW");
    library.resolve(fns->fetch, "SQLFetch");
    library.resolve(fns->allocHandle, "SQLAllocHandle");
    library.resolve(fns->getData, "SQLGetData");
    library.resolve(fns->numResultCols, "SQLNumResultCols");
    library.resolve(fns->tablesW, "SQLTablesW");
    library.resolve(fns->setEnvAttr, "SQLSetEnvAttr");
    library.resolve(fns->rowCount, "SQLRowCount");
    library.resolve(fns->moreResults, "SQLMoreResults");
    library.resolve(fns->getDiagRecW, "SQLGetDiagRecW");
    library.resolve(fns->endTran, "SQLEndTran");
    library.resolve(fns->disconnect, "SQLDisconnect");
    library.resolve(fns->describeColW, "SQLDescribeColW");
    library.resolve(fns->primaryKeysW, "SQLPrimaryKeysW");
    library.resolve(fns->prepareW, "SQLPrepareW");
    library.resolve(fns->prepare, "SQLPrepare");
    library.resolve(fns->getInfoW, "SQLGetInfoW");
    library.resolve(fns->getConnectAttrW, "SQLGetConnectAttrW");
    library.resolve(fns->execute, "SQLExecute");
    library.resolve(fns->execDirectW, "SQLExecDirectW");
    library.resolve(fns->execDirect, "SQLExecDirect");
    library.resolve(fns->driverConnectW, "SQLDriverConnectW");
    library.resolve(fns->dataSourcesW, "SQLDataSourcesW");
    library.resolve(fns->connectW, "SQLConnectW");
    library.resolve(fns->columnsW, "SQLColumnsW");
    library.resolve(fns->colAttributeW, "SQLColAttributeW");
    library.resolve(fns->cancel, "SQLCancel");
    library.resolve(fns->bindParameter, "SQLBindParameter");
    return fns;
}

} // namespace

const Api &api()
{
    // Asked for every value read: the lookup under a lock happens once, and a load that failed
    // leaves this unset so that the next connection tries again.
    static const Api &loaded = loadedOnce<Api>(QStringLiteral("libodbc.so.2"), load);
    return loaded;
}

} // namespace dal::odbc
