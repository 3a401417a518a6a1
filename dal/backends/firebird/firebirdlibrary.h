#pragma once

#include <ibase.h>

namespace dal::firebird {

// The Firebird client functions the backend calls, resolved from libfbclient at run time: the
// library is large and starts engine machinery of its own when loaded, which a program that never
// opens a Firebird file should not pay for at start-up.
struct Api
{
    decltype(&::isc_attach_database) attachDatabase;
    decltype(&::isc_detach_database) detachDatabase;
    decltype(&::isc_database_info) databaseInfo;
    decltype(&::fb_cancel_operation) cancelOperation;
    decltype(&::fb_interpret) interpret;
    decltype(&::isc_vax_integer) vaxInteger;
    decltype(&::isc_start_transaction) startTransaction;
    decltype(&::isc_commit_transaction) commitTransaction;
    decltype(&::isc_rollback_transaction) rollbackTransaction;
    decltype(&::isc_transaction_info) transactionInfo;
    decltype(&::isc_dsql_execute_immediate) dsqlExecuteImmediate;
    decltype(&::isc_dsql_allocate_statement) dsqlAllocateStatement;
    decltype(&::isc_dsql_free_statement) dsqlFreeStatement;
    decltype(&::isc_dsql_prepare) dsqlPrepare;
    decltype(&::isc_dsql_sql_info) dsqlSqlInfo;
    decltype(&::isc_dsql_describe) dsqlDescribe;
    decltype(&::isc_dsql_describe_bind) dsqlDescribeBind;
    decltype(&::isc_dsql_execute) dsqlExecute;
    decltype(&::isc_dsql_execute2) dsqlExecute2;
    decltype(&::isc_dsql_fetch) dsqlFetch;
    decltype(&::isc_open_blob2) openBlob2;
    decltype(&::isc_create_blob2) createBlob2;
    decltype(&::isc_get_segment) getSegment;
    decltype(&::isc_put_segment) putSegment;
    decltype(&::isc_close_blob) closeBlob;
    decltype(&::isc_cancel_blob) cancelBlob;
};

// Loads the client library once per process and returns its functions; throws DbError (a
// connection error naming the library) when it cannot.
const Api &api();

} // namespace dal::firebird
