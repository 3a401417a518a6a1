// bench-needs: services
// Connect, one query, disconnect, many times on PostgreSQL: through a pooled connection definition
// and through an unpooled connection, in one run. Usage: bench_pool [rounds] (default 1000)
#include "adapters/tdmaster.h"
#include "adapters/tdquery.h"

#include "dal/connectionpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace adapters;

namespace {

// The test server that scripts/services.sh starts, as scripts/test-env.sh describes it.
QString env(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

std::unique_ptr<TDMaster> adapter(bool pooled)
{
    auto master = std::make_unique<TDMaster>();
    master->setProvider(QStringLiteral("PG"));
    master->setServer(env("QUILLON_TEST_PG_HOST", "127.0.0.1"));
    master->setPort(env("QUILLON_TEST_PG_PORT", "55432").toInt());
    master->setDatabase(env("QUILLON_TEST_PG_DB", "quillon"));
    master->setUserName(env("QUILLON_TEST_PG_USER", "quillon"));
    master->setPassword(env("QUILLON_TEST_PG_PASSWORD", "quillon_pw"));
    master->setPooled(pooled);
    return master;
}

// Milliseconds for `rounds` connect-query-disconnect cycles.
double run(bool pooled, int rounds, QObject &owner)
{
    auto master = adapter(pooled);
    TDQuery *query = TDQuery::GetInstance(&owner, master.get());
    query->setSql({QStringLiteral("SELECT 1")});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        master->setConnected(true);
        query->open();
        if (query->fieldText(0) != QLatin1String("1"))
            throw dal::DbError(dal::DbError::Kind::Statement, QStringLiteral("unexpected result"));
        query->close();
        master->setConnected(false);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QObject owner;
    try {
        run(true, 5, owner);  // loads the client library and fills the pool outside the timing
        run(false, 5, owner);
        const double pooled = run(true, rounds, owner);
        const double unpooled = run(false, rounds, owner);
        std::printf("PostgreSQL, %d x (connect, SELECT 1, disconnect)\n", rounds);
        std::printf("  pooled definition:   %9.1f ms  (%.3f ms per round)\n", pooled, pooled / rounds);
        std::printf("  unpooled connection: %9.1f ms  (%.3f ms per round)\n", unpooled, unpooled / rounds);
        std::printf("  ratio unpooled/pooled: %.1fx\n", unpooled / pooled);
    } catch (const dal::DbError &error) {
        std::fprintf(stderr, "bench_pool: %s\n", qPrintable(error.message()));
        return 1;
    }
    dal::ConnectionPool::instance().clear();
    return 0;
}
