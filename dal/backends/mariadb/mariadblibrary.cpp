#include "dal/backends/mariadb/mariadblibrary.h"

#include "dal/backends/clientlibrary.h"
#include "dal/dberror.h"

#include <QCoreApplication>


namespace dal::my {

QString defaultLibraryName()
{
    return QStringLiteral("libmariadb.so.3");
}

static std::unique_ptr<Api> load(const QString &libraryName)
{
    ClientLibrary library(libraryName, QStringLiteral("MySQL/MariaDB"));
    auto fns = std::make_unique<Api>();
    library.resolve(fns->serverInit, "mysql_server_init");
    library.resolve(fns->init, "mysql_init");
    library.resolve(fns->options, "mysql_options");
    library.resolve(fns->realConnect, "mysql_real_connect");
    library.resolve(fns->close, "mysql_close");
    library.resolve(fns->error, "mysql_error");
    library.resolve(fns->errnum, "mysql_errno");
    library.resolve(fns->realQuery, "mysql_real_query");
    library.resolve(fns->sendQuery, "mysql_send_query");
    library.resolve(fns->readQueryResult, "mysql_read_query_result");
    library.resolve(fns->useResult, "mysql_use_result");
    library.resolve(fns->storeResult, "mysql_store_result");
    library.resolve(fns->fetchRow, "mysql_fetch_row");
    library.resolve(fns->fetchLengths, "mysql_fetch_lengths");
    library.resolve(fns->fetchFields, "mysql_fetch_fields");
    library.resolve(fns->numFields, "mysql_num_fields");
    library.resolve(fns->numRows, "mysql_num_rows");
    library.resolve(fns->fieldCount, "mysql_field_count");
    library.resolve(fns->freeResult, "mysql_free_result");
    library.resolve(fns->nextResult, "mysql_next_result");
    library.resolve(fns->moreResults, "mysql_more_results");
    library.resolve(fns->affectedRows, "mysql_affected_rows");
    library.resolve(fns->ping, "mysql_ping");
    library.resolve(fns->resetConnection, "mysql_reset_connection");
    library.resolve(fns->threadId, "mysql_thread_id");
    library.resolve(fns->socket, "mysql_get_socket");
    library.resolve(fns->stmtInit, "mysql_stmt_init");
    library.resolve(fns->stmtPrepare, "mysql_stmt_prepare");
    library.resolve(fns->stmtParamCount, "mysql_stmt_param_count");
    library.resolve(fns->stmtBindParam, "mysql_stmt_bind_param");
    library.resolve(fns->stmtExecute, "mysql_stmt_execute");
    library.resolve(fns->stmtAttrSet, "mysql_stmt_attr_set");
    library.resolve(fns->stmtResultMetadata, "mysql_stmt_result_metadata");
    library.resolve(fns->stmtStoreResult, "mysql_stmt_store_result");
    library.resolve(fns->stmtBindResult, "mysql_stmt_bind_result");
    library.resolve(fns->stmtFetch, "mysql_stmt_fetch");
    library.resolve(fns->stmtAffectedRows, "mysql_stmt_affected_rows");
    library.resolve(fns->stmtError, "mysql_stmt_error");
    library.resolve(fns->stmtErrno, "mysql_stmt_errno");
    library.resolve(fns->stmtClose, "mysql_stmt_close");
    library.resolve(fns->charsetByNumber, "mariadb_get_charset_by_nr");
    // mysql_init would do this lazily, but not safely when two threads connect at once.
    if (fns->serverInit(0, nullptr, nullptr) != 0) {
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Libreria client di MySQL/MariaDB (%1) non inizializzata.").arg(libraryName));
    }
    return fns;
}

const Api &api(const QString &libraryName)
{
    return loadedOnce(libraryName, &load);
}

} // namespace dal::my
