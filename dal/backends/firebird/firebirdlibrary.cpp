#include "dal/backends/firebird/firebirdlibrary.h"

#include "dal/backends/clientlibrary.h"

#include <atomic>

namespace dal::firebird {

static std::unique_ptr<Api> load(const QString &libraryName)
{
    ClientLibrary library(libraryName, QStringLiteral("Firebird"));
    auto fns = std::make_unique<Api>();
    library.resolve(fns->attachDatabase, "isc_attach_database");
    library.resolve(fns->detachDatabase, "isc_detach_database");
    library.resolve(fns->databaseInfo, "isc_database_info");
    library.resolve(fns->cancelOperation, "fb_cancel_operation");
    library.resolve(fns->interpret, "fb_interpret");
    library.resolve(fns->vaxInteger, "isc_vax_integer");
    library.resolve(fns->startTransaction, "isc_start_transaction");
    library.resolve(fns->commitTransaction, "isc_commit_transaction");
    library.resolve(fns->rollbackTransaction, "isc_rollback_transaction");
    library.resolve(fns->transactionInfo, "isc_transaction_info");
    library.resolve(fns->dsqlExecuteImmediate, "isc_dsql_execute_immediate");
    library.resolve(fns->dsqlAllocateStatement, "isc_dsql_allocate_statement");
    library.resolve(fns->dsqlFreeStatement, "isc_dsql_free_statement");
    library.resolve(fns->dsqlPrepare, "isc_dsql_prepare");
    library.resolve(fns->dsqlSqlInfo, "isc_dsql_sql_info");
    library.resolve(fns->dsqlDescribe, "isc_dsql_describe");
    library.resolve(fns->dsqlDescribeBind, "isc_dsql_describe_bind");
    library.resolve(fns->dsqlExecute, "isc_dsql_execute");
    library.resolve(fns->dsqlExecute2, "isc_dsql_execute2");
    library.resolve(fns->dsqlFetch, "isc_dsql_fetch");
    library.resolve(fns->openBlob2, "isc_open_blob2");
    library.resolve(fns->createBlob2, "isc_create_blob2");
    library.resolve(fns->getSegment, "isc_get_segment");
    library.resolve(fns->putSegment, "isc_put_segment");
    library.resolve(fns->closeBlob, "isc_close_blob");
    library.resolve(fns->cancelBlob, "isc_cancel_blob");
    return fns;
}

const Api &api()
{
    // Asked for every call, a fetched row's among them: the table found once is kept at hand.
    static std::atomic<const Api *> found{nullptr};
    if (const Api *fns = found.load(std::memory_order_acquire))
        return *fns;
    const Api &fns = loadedOnce(QStringLiteral("libfbclient.so.2"), &load);
    found.store(&fns, std::memory_order_release);
    return fns;
}

} // namespace dal::firebird
