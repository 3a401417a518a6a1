#pragma once

#include <mysql.h>

#include <QString>

namespace dal::my {

// The MariaDB Connector/C functions the MySQL backend calls, resolved from the library at run time.
struct Api
{
    decltype(&::mysql_server_init) serverInit;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) realConnect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errnum;
    decltype(&::mysql_real_query) realQuery;
    decltype(&::mysql_send_query) sendQuery;
    decltype(&::mysql_read_query_result) readQueryResult;
    decltype(&::mysql_use_result) useResult;
    decltype(&::mysql_store_result) storeResult;
    decltype(&::mysql_fetch_row) fetchRow;
    decltype(&::mysql_fetch_lengths) fetchLengths;
    decltype(&::mysql_fetch_fields) fetchFields;
    decltype(&::mysql_num_fields) numFields;
    decltype(&::mysql_num_rows) numRows;
    decltype(&::mysql_field_count) fieldCount;
    decltype(&::mysql_free_result) freeResult;
    decltype(&::mysql_next_result) nextResult;
    decltype(&::mysql_more_results) moreResults;
    decltype(&::mysql_affected_rows) affectedRows;
    decltype(&::mysql_ping) ping;
    decltype(&::mysql_reset_connection) resetConnection;
    decltype(&::mysql_thread_id) threadId;
    decltype(&::mysql_get_socket) socket;
    decltype(&::mysql_stmt_init) stmtInit;
    decltype(&::mysql_stmt_prepare) stmtPrepare;
    decltype(&::mysql_stmt_param_count) stmtParamCount;
    decltype(&::mysql_stmt_bind_param) stmtBindParam;
    decltype(&::mysql_stmt_execute) stmtExecute;
    decltype(&::mysql_stmt_attr_set) stmtAttrSet;
    decltype(&::mysql_stmt_result_metadata) stmtResultMetadata;
    decltype(&::mysql_stmt_store_result) stmtStoreResult;
    decltype(&::mysql_stmt_bind_result) stmtBindResult;
    decltype(&::mysql_stmt_fetch) stmtFetch;
    decltype(&::mysql_stmt_affected_rows) stmtAffectedRows;
    decltype(&::mysql_stmt_error) stmtError;
    decltype(&::mysql_stmt_errno) stmtErrno;
    decltype(&::mysql_stmt_close) stmtClose;
    decltype(&::mariadb_get_charset_by_nr) charsetByNumber;
};

// The soname the MySQL backend loads unless told otherwise.
QString defaultLibraryName();

// Loads and initialises the library once per name and returns its functions; throws DbError when it
// cannot.
const Api &api(const QString &libraryName);

} // namespace dal::my
