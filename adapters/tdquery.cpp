#include "adapters/tdquery.h"

#include "adapters/tdmaster.h"

#include "dal/dberror.h"

#include <QCoreApplication>

namespace adapters {

TDQueryLocale::TDQueryLocale(QObject *AOwner) : dal::Query(AOwner), fSubList(std::make_unique<TDSubList>(this))
{
    m_resourceOptions.paramCreate = false;
    setExecutionMode(dal::ExecutionMode::Blocking);
    m_resourceOptions.macroCreate = false;
    m_fetchMode = dal::FetchMode::All;
    m_filterCaseInsensitive = true;
}

// The sub-list goes first, while the query it points at still exists.
TDQueryLocale::~TDQueryLocale()
{
    fSubList.reset();
}

TDMaster *TDQueryLocale::Master() const
{
    return qobject_cast<TDMaster *>(connection());
}

void TDQueryLocale::setMaster(TDMaster *value)
{
    setConnection(value);
}

TDQuery *TDQuery::GetInstance(QObject *AOwner, TDMaster *dbConnection)
{
    if (!AOwner)
        throw dal::DbError(dal::DbError::Kind::Usage, QCoreApplication::translate("Quillon", "GetInstance richiede il proprietario della query."));
    const QString name = QStringLiteral("TDQuery_singleton_") + QString::number(reinterpret_cast<quintptr>(AOwner))
        + QString::number(reinterpret_cast<quintptr>(dbConnection));
    const QList<QObject *> owned = AOwner->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *component : owned) {
        if (component->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (auto *query = qobject_cast<TDQuery *>(component)) {
            // The name holds addresses: a connection freed and another made at the same address
            // finds the old query, bound to nothing, which is then bound to the new one.
            if (!query->connection())
                query->setMaster(dbConnection);
            return query;
        }
        throw dal::DbError(dal::DbError::Kind::Usage,
                           QCoreApplication::translate("Quillon", "Il nome \"%1\" è già usato da un altro componente.").arg(name));
    }
    auto *query = new TDQuery(AOwner);
    query->setObjectName(name);
    query->setMaster(dbConnection);
    return query;
}

} // namespace adapters
