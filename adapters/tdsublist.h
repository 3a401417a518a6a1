#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

namespace dal {
class DataSet;
}

namespace adapters {

// A collection that every query adapter owns, for callers that hang their own entries on a query.
// The query creates it empty, frees it, and never reads it.
class TDSubList : public QObject
{
    Q_OBJECT
public:
    explicit TDSubList(dal::DataSet *AOwner);

    dal::DataSet *owner() const { return FOwner; }

    int count() const { return int(m_items.size()); }
    const QVariant &item(int index) const { return m_items.at(index); }
    void add(const QVariant &item) { m_items.append(item); }
    void clear() { m_items.clear(); }

private:
    dal::DataSet *FOwner;
    QList<QVariant> m_items;
};

} // namespace adapters
