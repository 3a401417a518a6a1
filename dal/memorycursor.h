#pragma once

#include "dal/backend.h"

#include <QStringList>

namespace dal {

// A cursor over rows already in memory: catalogue results assembled by a backend, and results a
// backend had to read whole. Rows are lists of texts; a null QString is NULL.
class MemoryCursor : public Cursor
{
public:
    explicit MemoryCursor(FieldList fields, qint64 rowsAffected = -1)
        : m_fields(std::move(fields)), m_rowsAffected(rowsAffected) {}

    void addRow(QStringList values) { m_rows.append(std::move(values)); }

    FieldList fields() const override { return m_fields; }
    qint64 rowsAffected() const override { return m_rowsAffected; }
    int fetch(RowStore &store, int maxRows) override
    {
        int n = 0;
        for (; n < maxRows && m_next < m_rows.size(); ++n, ++m_next) {
            store.beginRow();
            for (const QString &value : m_rows.at(m_next)) {
                if (value.isNull())
                    store.addNull();
                else
                    store.addText(value);
            }
            store.endRow();
        }
        return n;
    }

private:
    FieldList m_fields;
    qint64 m_rowsAffected;
    QList<QStringList> m_rows;
    qsizetype m_next = 0;
};

} // namespace dal
