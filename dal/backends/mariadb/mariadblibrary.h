#pragma once

#include "dal/backends/clientlibrary.h"

#include <mysql.h>

#include <QString>

#define QUILLON_MARIADB_FUNCTIONS(X) \
    X(serverInit, mysql_server_init) \
    X(init, mysql_init) \
    X(options, mysql_options) \
    X(realConnect, mysql_real_connect) \
    X(close, mysql_close) \
    X(error, mysql_error) \
    X(errnum, mysql_errno) \
    X(realQuery, mysql_real_query) \
    X(sendQuery, mysql_send_query) \
    X(readQueryResult, mysql_read_query_result) \
    X(useResult, mysql_use_result) \
    X(storeResult, mysql_store_result) \
    X(fetchRow, mysql_fetch_row) \
    X(fetchLengths, mysql_fetch_lengths) \
    X(fetchFields, mysql_fetch_fields) \
    X(numFields, mysql_num_fields) \
    X(numRows, mysql_num_rows) \
    X(fieldCount, mysql_field_count) \
    X(freeResult, mysql_free_result) \
    X(nextResult, mysql_next_result) \
    X(moreResults, mysql_more_results) \
    X(affectedRows, mysql_affected_rows) \
    X(ping, mysql_ping) \
    X(resetConnection, mysql_reset_connection) \
    X(threadId, mysql_thread_id) \
    X(socket, mysql_get_socket) \
    X(stmtInit, mysql_stmt_init) \
    X(stmtPrepare, mysql_stmt_prepare) \
    X(stmtParamCount, mysql_stmt_param_count) \
    X(stmtBindParam, mysql_stmt_bind_param) \
    X(stmtExecute, mysql_stmt_execute) \
    X(stmtAttrSet, mysql_stmt_attr_set) \
    X(stmtResultMetadata, mysql_stmt_result_metadata) \
    X(stmtStoreResult, mysql_stmt_store_result) \
    X(stmtBindResult, mysql_stmt_bind_result) \
    X(stmtFetch, mysql_stmt_fetch) \
    X(stmtAffectedRows, mysql_stmt_affected_rows) \
    X(stmtError, mysql_stmt_error) \
    X(stmtErrno, mysql_stmt_errno) \
    X(stmtClose, mysql_stmt_close) \
    X(charsetByNumber, mariadb_get_charset_by_nr)

namespace dal::my {

// The MariaDB Connector/C functions the MySQL backend calls, resolved from the library at run time.
struct Api
{
    QUILLON_MARIADB_FUNCTIONS(QUILLON_CLIENT_FUNCTION_MEMBER)
};

// The soname the MySQL backend loads unless told otherwise.
QString defaultLibraryName();

// Loads and initialises the library once per name and returns its functions; throws DbError when it
// cannot.
const Api &api(const QString &libraryName);

} // namespace dal::my
