#include "dal/backends/postgres/postgreslibrary.h"

#include "dal/backends/clientlibrary.h"


namespace dal::pg {

QString defaultLibraryName()
{
    return QStringLiteral("libpq.so.5");
}

static std::unique_ptr<Api> load(const QString &libraryName)
{
    ClientLibrary library(libraryName, QStringLiteral("PostgreSQL"));
    auto fns = std::make_unique<Api>();
    library.resolve(fns->connectdbParams, "PQconnectdbParams");
    library.resolve(fns->status, "PQstatus");
    library.resolve(fns->errorMessage, "PQerrorMessage");
    library.resolve(fns->finish, "PQfinish");
    library.resolve(fns->setNoticeProcessor, "PQsetNoticeProcessor");
    library.resolve(fns->transactionStatus, "PQtransactionStatus");
    library.resolve(fns->parameterStatus, "PQparameterStatus");
    library.resolve(fns->sendQuery, "PQsendQuery");
    library.resolve(fns->setSingleRowMode, "PQsetSingleRowMode");
    library.resolve(fns->getResult, "PQgetResult");
    library.resolve(fns->exec, "PQexec");
    library.resolve(fns->execParams, "PQexecParams");
    library.resolve(fns->resultStatus, "PQresultStatus");
    library.resolve(fns->resultErrorField, "PQresultErrorField");
    library.resolve(fns->resultErrorMessage, "PQresultErrorMessage");
    library.resolve(fns->clear, "PQclear");
    library.resolve(fns->ntuples, "PQntuples");
    library.resolve(fns->nfields, "PQnfields");
    library.resolve(fns->fname, "PQfname");
    library.resolve(fns->ftype, "PQftype");
    library.resolve(fns->fmod, "PQfmod");
    library.resolve(fns->ftable, "PQftable");
    library.resolve(fns->ftablecol, "PQftablecol");
    library.resolve(fns->getvalue, "PQgetvalue");
    library.resolve(fns->getlength, "PQgetlength");
    library.resolve(fns->getisnull, "PQgetisnull");
    library.resolve(fns->cmdTuples, "PQcmdTuples");
    library.resolve(fns->cmdStatus, "PQcmdStatus");
    library.resolve(fns->putCopyEnd, "PQputCopyEnd");
    library.resolve(fns->getCopyData, "PQgetCopyData");
    library.resolve(fns->freemem, "PQfreemem");
    library.resolve(fns->getCancel, "PQgetCancel");
    library.resolve(fns->freeCancel, "PQfreeCancel");
    library.resolve(fns->cancel, "PQcancel");
    library.resolve(fns->socket, "PQsocket");
    return fns;
}

const Api &api(const QString &libraryName)
{
    return loadedOnce(libraryName, &load);
}

} // namespace dal::pg
