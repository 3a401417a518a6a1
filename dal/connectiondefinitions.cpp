/*
 * Keeps named sets of connection values in one shared list behind a single mutex, and merges such
 * a set with a connection's own settings. Lookups hand out copies, so a caller goes on with its
 * own data once the lock is gone. Merging reads only the definition and the settings passed in, so
 * it takes no lock.
 */
#include "dal/connectiondefinitions.h"

#include "dal/dberror.h"

#include <QCoreApplication>
#include <algorithm>

namespace dal {

bool ConnectionDefinition::isPooled() const
{
    // Only the word True counts, in whatever case: "true" pools, "1" or "Yes" does not.
    return params.value(QStringLiteral("Pooled")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

ConnectionSettings ConnectionDefinition::settingsFor(const ConnectionSettings &own) const
{
    const QString password = QStringLiteral("Password");
    ConnectionSettings settings = own;
    settings.driverId = driverId;
    settings.params = params;
    for (const QString &line : own.params.lines())
        settings.params.setValue(ParamList::nameOf(line), ParamList::valueOf(line));
    // The loop copies only lines the connection has, so without a Password line of its own the
    // definition's would survive; this assignment overwrites it in that case too.
    settings.params.setValue(password, own.params.value(password));
    return settings;
}

ConnectionDefinitions &ConnectionDefinitions::instance()
{
    // Never destroyed: connections may still resolve names while other statics are torn down.
    static ConnectionDefinitions *definitions = new ConnectionDefinitions;
    return *definitions;
}

// The caller must hold m_mutex for as long as it uses the iterator: a push_back or erase from
// another thread would invalidate it.
std::vector<ConnectionDefinition>::const_iterator ConnectionDefinitions::findLocked(const QString &name) const
{
    return std::find_if(m_definitions.cbegin(), m_definitions.cend(), [&name](const ConnectionDefinition &d) {
        return d.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool ConnectionDefinitions::contains(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return findLocked(name) != m_definitions.cend();
}

std::optional<ConnectionDefinition> ConnectionDefinitions::find(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = findLocked(name);
    if (it == m_definitions.cend())
        return std::nullopt;
    return *it;
}

void ConnectionDefinitions::add(const ConnectionDefinition &definition)
{
    if (definition.name.isEmpty())
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Una definizione di connessione deve avere un nome."));
    // One lock covers both the check and the insertion, so two threads cannot add the same name;
    // "Main" and "MAIN" count as the same.
    std::lock_guard lock(m_mutex);
    if (findLocked(definition.name) != m_definitions.cend())
        throw DbError(DbError::Kind::Usage,
                      QCoreApplication::translate("Quillon", "La definizione di connessione \"%1\" esiste già.").arg(definition.name));
    m_definitions.push_back(definition);
}

bool ConnectionDefinitions::remove(const QString &name)
{
    std::lock_guard lock(m_mutex);
    const auto it = findLocked(name);
    if (it == m_definitions.cend())
        return false;
    m_definitions.erase(it);
    return true;
}

QStringList ConnectionDefinitions::names() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const ConnectionDefinition &d : m_definitions)
        result.append(d.name);
    return result;
}

} // namespace dal
