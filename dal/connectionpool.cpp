#include "dal/connectionpool.h"

#include "dal/connectiondefinitions.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace dal {

namespace {

// Idle links beyond this many per key are closed on release: each one is a server process or thread.
constexpr std::size_t maxIdlePerKey = 16;

void closeIdleLinks()
{
    ConnectionPool::instance().clear();
}

QString definitionPart(const QString &key)
{
    return key.section(QLatin1Char('#'), 0, -2);
}

} // namespace

ConnectionPool &ConnectionPool::instance()
{
    // Never destroyed: idle links are closed from the application object's destructor instead,
    // while the client libraries they use are still loaded.
    static ConnectionPool *pool = [] {
        qAddPostRoutine(closeIdleLinks);
        return new ConnectionPool;
    }();
    return *pool;
}

QString ConnectionPool::keyFor(const QString &definitionName, const ConnectionSettings &settings)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const auto add = [&digest](const QString &text) {
        digest.addData(text.toUtf8());
        digest.addData(QByteArrayView("\n", 1));
    };
    add(settings.driverId);
    for (const QString &line : settings.params.lines())
        add(line);
    const FormatOptions &f = settings.format;
    add(QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(int(f.strsEmpty2Null))
            .arg(int(f.strsTrim))
            .arg(f.maxStringSize)
            .arg(int(f.ownMapRules))
            .arg(int(settings.tx.readOnly))
            .arg(settings.loginTimeoutSeconds));
    for (const MapRule &rule : f.mapRules)
        add(QStringLiteral("%1>%2").arg(int(rule.source)).arg(int(rule.target)));
    return definitionName.toLower() + QLatin1Char('#') + QString::fromLatin1(digest.result().toHex());
}

QString ConnectionPool::openByDefinition(const QString &definitionName, const ConnectionSettings &ownSettings,
                                         std::unique_ptr<Worker> &slot, const BackendFactory &factory,
                                         const RunJob &run)
{
    const std::optional<ConnectionDefinition> definition = ConnectionDefinitions::instance().find(definitionName);
    if (!definition)
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Definizione di connessione \"%1\" non trovata.").arg(definitionName));
    const ConnectionSettings settings = definition->settingsFor(ownSettings);
    const auto openNew = [&] {
        if (!slot)
            slot = std::make_unique<Worker>();
        run([settings, factory](Session &session, JobResult &) { session.connect(settings, factory); });
    };
    if (!definition->isPooled()) {
        openNew();
        return {};
    }

    const QString key = keyFor(definitionName, settings);
    while (std::unique_ptr<Worker> idle = takeIdle(key)) {
        slot = std::move(idle);
        try {
            run([](Session &session, JobResult &) {
                if (!session.isOpen() || !session.backend().isAlive())
                    throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Connessione persa."));
            });
            return key;
        } catch (const DbError &) {
            // Broken while idle (server restarted, session terminated): closed on its own thread.
            slot.reset();
        }
    }
    openNew();
    return key;
}

void ConnectionPool::release(const QString &key, std::unique_ptr<Worker> worker)
{
    if (!worker)
        return;
    // Queued, not waited for: the next job on this worker, whoever takes it, runs after the reset.
    worker->post(
        [](Session &session, JobResult &) {
            if (!session.isOpen())
                return;
            try {
                session.backend().resetSession();
            } catch (const DbError &) {
                session.disconnect();
            }
        },
        0);
    std::unique_ptr<Worker> surplus;
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::unique_ptr<Worker>> &idle = m_idle[key];
        if (idle.size() < maxIdlePerKey)
            idle.push_back(std::move(worker));
        else
            surplus = std::move(worker);
    }
    // surplus (if any) is closed here, outside the lock.
}

std::unique_ptr<Worker> ConnectionPool::takeIdle(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_idle.find(key);
    if (it == m_idle.end() || it->second.empty())
        return nullptr;
    // The most recently used link first: the one most likely still alive and warm.
    std::unique_ptr<Worker> worker = std::move(it->second.back());
    it->second.pop_back();
    return worker;
}

int ConnectionPool::idleCount(const QString &definitionName) const
{
    std::lock_guard lock(m_mutex);
    const QString wanted = definitionName.toLower();
    int count = 0;
    for (const auto &[key, workers] : m_idle) {
        if (definitionPart(key) == wanted)
            count += int(workers.size());
    }
    return count;
}

void ConnectionPool::clear()
{
    std::map<QString, std::vector<std::unique_ptr<Worker>>> idle;
    {
        std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
    }
    // Destroyed here: each worker closes its link on its own thread and ends.
}

} // namespace dal
