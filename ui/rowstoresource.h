#pragma once

#include "dal/fieldinfo.h"
#include "dal/rowstore.h"
#include "logic/rowsource.h"

namespace logic {

// A complete result held in a RowStore, exported column by column in field order. Both the fields
// and the store are borrowed and must outlive the source.
class RowStoreSource : public RowSource
{
public:
    RowStoreSource(const dal::FieldList &fields, const dal::RowStore &rows)
        : m_fields(fields), m_rows(rows)
    {
    }

    int columnCount() const override { return int(m_fields.size()); }
    QString fieldName(int column) const override { return m_fields.at(column).name; }
    qsizetype rowCount() const override { return m_rows.rowCount(); }
    bool isNull(qsizetype row, int column) const override { return m_rows.isNull(row, column); }
    std::string_view valueUtf8(qsizetype row, int column) const override { return m_rows.utf8(row, column); }
    bool fetchMore() override { return false; }

private:
    const dal::FieldList &m_fields;
    const dal::RowStore &m_rows;
};

} // namespace logic
