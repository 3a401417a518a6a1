#include "dal/backends/sqlite/sqlitelibrary.h"

#include "dal/backends/clientlibrary.h"

namespace dal::sqlite {

namespace {

std::unique_ptr<Api> load(const QString &libraryName)
{
    ClientLibrary library(libraryName, QStringLiteral("SQLite"));
    auto fns = std::make_unique<Api>();
    library.resolve(fns->bindBlob, "sqlite3_bind_blob");
    library.resolve(fns->bindDouble, "sqlite3_bind_double");
    library.resolve(fns->bindInt, "sqlite3_bind_int");
    library.resolve(fns->bindInt64, "sqlite3_bind_int64");
    library.resolve(fns->bindNull, "sqlite3_bind_null");
    library.resolve(fns->bindText, "sqlite3_bind_text");
    library.resolve(fns->busyTimeout, "sqlite3_busy_timeout");
    library.resolve(fns->changes64, "sqlite3_changes64");
    library.resolve(fns->close, "sqlite3_close");
    library.resolve(fns->closeV2, "sqlite3_close_v2");
    library.resolve(fns->columnBlob, "sqlite3_column_blob");
    library.resolve(fns->columnBytes, "sqlite3_column_bytes");
    library.resolve(fns->columnCount, "sqlite3_column_count");
    library.resolve(fns->columnDatabaseName, "sqlite3_column_database_name");
    library.resolve(fns->columnDecltype, "sqlite3_column_decltype");
    library.resolve(fns->columnDouble, "sqlite3_column_double");
    library.resolve(fns->columnInt64, "sqlite3_column_int64");
    library.resolve(fns->columnName, "sqlite3_column_name");
    library.resolve(fns->columnOriginName, "sqlite3_column_origin_name");
    library.resolve(fns->columnTableName, "sqlite3_column_table_name");
    library.resolve(fns->columnText, "sqlite3_column_text");
    library.resolve(fns->columnType, "sqlite3_column_type");
    library.resolve(fns->config, "sqlite3_config");
    library.resolve(fns->errmsg, "sqlite3_errmsg");
    library.resolve(fns->errstr, "sqlite3_errstr");
    library.resolve(fns->exec, "sqlite3_exec");
    library.resolve(fns->extendedResultCodes, "sqlite3_extended_result_codes");
    library.resolve(fns->finalize, "sqlite3_finalize");
    library.resolve(fns->getAutocommit, "sqlite3_get_autocommit");
    library.resolve(fns->openV2, "sqlite3_open_v2");
    library.resolve(fns->prepareV2, "sqlite3_prepare_v2");
    library.resolve(fns->progressHandler, "sqlite3_progress_handler");
    library.resolve(fns->reset, "sqlite3_reset");
    library.resolve(fns->setAuthorizer, "sqlite3_set_authorizer");
    library.resolve(fns->step, "sqlite3_step");
    library.resolve(fns->stricmp, "sqlite3_stricmp");
    library.resolve(fns->totalChanges64, "sqlite3_total_changes64");
    return fns;
}

} // namespace

const Api &api()
{
    // Asked for every value read: the lookup under a lock happens once, and a load that failed
    // leaves this unset so that the next connection tries again.
    static const Api &loaded = loadedOnce<Api>(QStringLiteral("libsqlite3.so.0"), load);
    return loaded;
}

} // namespace dal::sqlite
