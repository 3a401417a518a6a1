#pragma once

#include "dal/backends/clientlibrary.h"

#include <ibase.h>

#define QUILLON_FBCLIENT_FUNCTIONS(X) \
    X(attachDatabase, isc_attach_database) \
    X(detachDatabase, isc_detach_database) \
    X(databaseInfo, isc_database_info) \
    X(cancelOperation, fb_cancel_operation) \
    X(interpret, fb_interpret) \
    X(vaxInteger, isc_vax_integer) \
    X(startTransaction, isc_start_transaction) \
    X(commitTransaction, isc_commit_transaction) \
    X(rollbackTransaction, isc_rollback_transaction) \
    X(transactionInfo, isc_transaction_info) \
    X(dsqlExecuteImmediate, isc_dsql_execute_immediate) \
    X(dsqlAllocateStatement, isc_dsql_allocate_statement) \
    X(dsqlFreeStatement, isc_dsql_free_statement) \
    X(dsqlPrepare, isc_dsql_prepare) \
    X(dsqlSqlInfo, isc_dsql_sql_info) \
    X(dsqlDescribe, isc_dsql_describe) \
    X(dsqlDescribeBind, isc_dsql_describe_bind) \
    X(dsqlExecute, isc_dsql_execute) \
    X(dsqlExecute2, isc_dsql_execute2) \
    X(dsqlFetch, isc_dsql_fetch) \
    X(openBlob2, isc_open_blob2) \
    X(createBlob2, isc_create_blob2) \
    X(getSegment, isc_get_segment) \
    X(putSegment, isc_put_segment) \
    X(closeBlob, isc_close_blob) \
    X(cancelBlob, isc_cancel_blob)

namespace dal::firebird {

// The Firebird client functions the backend calls, resolved from libfbclient at run time: the
// library is large and starts engine machinery of its own when loaded, which a program that never
// opens a Firebird file should not pay for at start-up.
struct Api
{
    QUILLON_FBCLIENT_FUNCTIONS(QUILLON_CLIENT_FUNCTION_MEMBER)
};

// Loads the client library once per process and returns its functions; throws DbError (a
// connection error naming the library) when it cannot.
const Api &api();

} // namespace dal::firebird
