#pragma once

#include <sqlite3.h>

namespace dal::sqlite {

// The SQLite functions the backend calls, resolved from the library when the first SQLite connection
// opens: the program starts without mapping the library, as it does for the other kinds.
struct Api
{
    decltype(&::sqlite3_bind_blob) bindBlob;
    decltype(&::sqlite3_bind_double) bindDouble;
    decltype(&::sqlite3_bind_int) bindInt;
    decltype(&::sqlite3_bind_int64) bindInt64;
    decltype(&::sqlite3_bind_null) bindNull;
    decltype(&::sqlite3_bind_text) bindText;
    decltype(&::sqlite3_busy_timeout) busyTimeout;
    decltype(&::sqlite3_changes64) changes64;
    decltype(&::sqlite3_close) close;
    decltype(&::sqlite3_close_v2) closeV2;
    decltype(&::sqlite3_column_blob) columnBlob;
    decltype(&::sqlite3_column_bytes) columnBytes;
    decltype(&::sqlite3_column_count) columnCount;
    decltype(&::sqlite3_column_database_name) columnDatabaseName;
    decltype(&::sqlite3_column_decltype) columnDecltype;
    decltype(&::sqlite3_column_double) columnDouble;
    decltype(&::sqlite3_column_int64) columnInt64;
    decltype(&::sqlite3_column_name) columnName;
    decltype(&::sqlite3_column_origin_name) columnOriginName;
    decltype(&::sqlite3_column_table_name) columnTableName;
    decltype(&::sqlite3_column_text) columnText;
    decltype(&::sqlite3_column_type) columnType;
    decltype(&::sqlite3_config) config;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_errstr) errstr;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_extended_result_codes) extendedResultCodes;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_get_autocommit) getAutocommit;
    decltype(&::sqlite3_open_v2) openV2;
    decltype(&::sqlite3_prepare_v2) prepareV2;
    decltype(&::sqlite3_progress_handler) progressHandler;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_set_authorizer) setAuthorizer;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_stricmp) stricmp;
    decltype(&::sqlite3_total_changes64) totalChanges64;
};

// Loads the library once for the process and returns its functions; throws DbError when it cannot.
const Api &api();

} // namespace dal::sqlite
