#pragma once

#include "dal/backend.h"
#include "dal/worker.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dal {

// Physical links kept open between uses, for connections whose connection definition has
// "Pooled=True".
//
// The unit is a Worker with its open backend: a backend must stay on the thread that opened it, so
// the thread travels with the link. Links are filed under the definition and a digest of the exact
// settings they were opened with, so a link authenticated with one password is never handed to a
// connection that gave another, and one opened with other format options is not mixed in either.
//
// Clean on hand-over: when a link comes back, its session is reset on its own thread at once
// (Backend::resetSession: the open transaction rolled back, session settings and temporary objects
// dropped where the kind allows), so an idle link holds no locks; a link that cannot be reset
// closes itself. Before a link is handed out it must answer a round trip (Backend::isAlive), or it
// is dropped and never offered again.
//
// Called on the UI thread, like the connections that use it. Idle links are closed by clear(), which
// also runs when the application object goes away.
class ConnectionPool
{
public:
    // Runs a job on the caller's worker (whatever the slot given with it holds then) and waits for
    // it; throws the job's DbError.
    using RunJob = std::function<void(Worker::Job)>;

    static ConnectionPool &instance();

    // Opens `slot` for a connection that names a connection definition: driver and parameters come
    // from the definition (see ConnectionDefinition::settingsFor), the link from the pool when the
    // definition is pooled. Returns the key to release the link under, or an empty text when the
    // link is the connection's own (a definition without pooling). Throws DbError when the
    // definition is unknown or the connection fails.
    QString openByDefinition(const QString &definitionName, const ConnectionSettings &ownSettings,
                             std::unique_ptr<Worker> &slot, const BackendFactory &factory, const RunJob &run);
    // Takes a link back for its next user. Never waits for the server.
    void release(const QString &key, std::unique_ptr<Worker> worker);

    static QString keyFor(const QString &definitionName, const ConnectionSettings &settings);
    // Idle links pooled for a definition, whatever settings they were opened with.
    int idleCount(const QString &definitionName) const;
    // Closes every idle link.
    void clear();

private:
    ConnectionPool() = default;
    std::unique_ptr<Worker> takeIdle(const QString &key);

    mutable std::mutex m_mutex;
    std::map<QString, std::vector<std::unique_ptr<Worker>>> m_idle;
};

} // namespace dal
