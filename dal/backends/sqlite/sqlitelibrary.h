#pragma once

#include "dal/backends/clientlibrary.h"

#include <sqlite3.h>

#define QUILLON_SQLITE_FUNCTIONS(X) \
    X(bindBlob, sqlite3_bind_blob) \
    X(bindDouble, sqlite3_bind_double) \
    X(bindInt, sqlite3_bind_int) \
    X(bindInt64, sqlite3_bind_int64) \
    X(bindNull, sqlite3_bind_null) \
    X(bindText, sqlite3_bind_text) \
    X(busyTimeout, sqlite3_busy_timeout) \
    X(changes64, sqlite3_changes64) \
    X(close, sqlite3_close) \
    X(closeV2, sqlite3_close_v2) \
    X(columnBlob, sqlite3_column_blob) \
    X(columnBytes, sqlite3_column_bytes) \
    X(columnCount, sqlite3_column_count) \
    X(columnDatabaseName, sqlite3_column_database_name) \
    X(columnDecltype, sqlite3_column_decltype) \
    X(columnDouble, sqlite3_column_double) \
    X(columnInt64, sqlite3_column_int64) \
    X(columnName, sqlite3_column_name) \
    X(columnOriginName, sqlite3_column_origin_name) \
    X(columnTableName, sqlite3_column_table_name) \
    X(columnText, sqlite3_column_text) \
    X(columnType, sqlite3_column_type) \
    X(config, sqlite3_config) \
    X(errmsg, sqlite3_errmsg) \
    X(errstr, sqlite3_errstr) \
    X(exec, sqlite3_exec) \
    X(extendedResultCodes, sqlite3_extended_result_codes) \
    X(finalize, sqlite3_finalize) \
    X(getAutocommit, sqlite3_get_autocommit) \
    X(openV2, sqlite3_open_v2) \
    X(prepareV2, sqlite3_prepare_v2) \
    X(progressHandler, sqlite3_progress_handler) \
    X(reset, sqlite3_reset) \
    X(setAuthorizer, sqlite3_set_authorizer) \
    X(step, sqlite3_step) \
    X(stricmp, sqlite3_stricmp) \
    X(totalChanges64, sqlite3_total_changes64)

namespace dal::sqlite {

// The SQLite functions the backend calls, resolved from the library when the first SQLite connection
// opens: the program starts without mapping the library, as it does for the other kinds.
struct Api
{
    QUILLON_SQLITE_FUNCTIONS(QUILLON_CLIENT_FUNCTION_MEMBER)
};

// Loads the library once for the process and returns its functions; throws DbError when it cannot.
const Api &api();

} // namespace dal::sqlite
