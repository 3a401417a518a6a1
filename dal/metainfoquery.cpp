/*
 * Chooses which backend catalogue call supplies the data set's rows.
 */
#include "dal/metainfoquery.h"

namespace dal {

MetaInfoQuery::MetaInfoQuery(QObject *parent) : DataSet(parent) {}

DataSet::CursorSource MetaInfoQuery::cursorSource() const
{
    if (m_kind == Kind::TableList)
        return [](Backend &backend) { return backend.tables(); };
    // Copied, so the returned source does not read this object when it runs.
    const QString name = m_catalogObjectName;
    return [name](Backend &backend) { return backend.fields(name); };
}

} // namespace dal
