/*
 * Builds a connection adapter from a server's parameter lines and runs single statements over it.
 * adapter() fills in the properties and leaves connecting to later use. scalar() and exec() both
 * ask GetInstance for the query of their owner and master, so each call replaces the SQL set
 * before it.
 */
#pragma once

#include "adapters/tdmaster.h"
#include "adapters/tdquery.h"

#include "dal/paramlist.h"

#include <QObject>

#include <memory>

// What the pooling tests share: a connection adapter on a test server, and one-statement helpers
// through the owner's shared query (GetInstance).
namespace poolingfixture {

inline std::unique_ptr<adapters::TDMaster> adapter(const QString &provider, const dal::ParamList &server, bool pooled)
{
    auto master = std::make_unique<adapters::TDMaster>();
    master->setProvider(provider);
    master->setServer(server.value(QStringLiteral("Server")));
    // A Port text that is empty or not a number becomes 0, since toInt() gives 0 on failure.
    master->setPort(server.value(QStringLiteral("Port")).toInt());
    master->setDatabase(server.value(QStringLiteral("Database")));
    master->setUserName(server.value(QStringLiteral("User_Name")));
    master->setPassword(server.value(QStringLiteral("Password")));
    master->setPooled(pooled);
    return master;
}

inline QString scalar(QObject *owner, adapters::TDMaster &master, const QString &sql)
{
    adapters::TDQuery *query = adapters::TDQuery::GetInstance(owner, &master);
    query->setSql({sql});
    query->open();
    // NULL gets a text of its own, so a test can tell it from an empty string.
    const QString value = query->isNull(0) ? QStringLiteral("<NULL>") : query->fieldText(0);
    query->close();
    return value;
}

inline void exec(QObject *owner, adapters::TDMaster &master, const QString &sql)
{
    adapters::TDQuery *query = adapters::TDQuery::GetInstance(owner, &master);
    query->setSql({sql});
    query->execSQL();
}

} // namespace poolingfixture
