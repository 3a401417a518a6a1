#pragma once

#include "logic/rowsource.h"

#include <QList>

class QHeaderView;

namespace dal {
class DataSet;
}

namespace ui {

// The rows of a data set for export, in the order the grid shows its columns now (a column dragged
// elsewhere is exported where it stands). Fetches further packets of the result as the export asks.
// Borrowed data set and header; both must outlive the source. UI thread only.
class DataSetRowSource : public logic::RowSource
{
public:
    // header may be null: the fields' own order.
    DataSetRowSource(dal::DataSet &dataSet, const QHeaderView *header);

    int columnCount() const override { return int(m_columns.size()); }
    QString fieldName(int column) const override;
    qsizetype rowCount() const override;
    bool isNull(qsizetype row, int column) const override;
    std::string_view valueUtf8(qsizetype row, int column) const override;
    bool fetchMore() override;

private:
    dal::DataSet &m_dataSet;
    QList<int> m_columns;  // export position -> field index
};

} // namespace ui
