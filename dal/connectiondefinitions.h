#pragma once

#include "dal/backend.h"
#include "dal/paramlist.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

namespace dal {

// A named set of connection values that connections refer to by name instead of carrying them.
// With "Pooled=True" among its parameters, every connection that uses it shares physical links
// through the ConnectionPool.
struct ConnectionDefinition
{
    QString name;
    QString driverId;
    ParamList params;

    bool isPooled() const;
    // What a connection that names this definition opens with: this driver, these parameters
    // overlaid by the connection's own lines, and the connection's options. The password is always
    // the connection's own, never one a definition holds from whoever made it.
    ConnectionSettings settingsFor(const ConnectionSettings &own) const;
};

// The process-wide register of connection definitions. Definitions live in memory only: nothing is
// read from or written to a file, so passwords among their parameters never reach the disk.
// Names compare without regard to case. Any thread may call it.
class ConnectionDefinitions
{
public:
    static ConnectionDefinitions &instance();

    bool contains(const QString &name) const;
    std::optional<ConnectionDefinition> find(const QString &name) const;
    // Throws DbError (Usage) when the name is empty or already taken.
    void add(const ConnectionDefinition &definition);
    // The physical links pooled for it stay in the pool until it is cleared.
    bool remove(const QString &name);
    QStringList names() const;

private:
    ConnectionDefinitions() = default;
    std::vector<ConnectionDefinition>::const_iterator findLocked(const QString &name) const;

    mutable std::mutex m_mutex;
    std::vector<ConnectionDefinition> m_definitions;
};

} // namespace dal
