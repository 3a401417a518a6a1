/*
 * Feeds an export cell by cell from a data set, with the columns in the grid's visual order. The
 * constructor fixes that order in m_columns, through which the column arguments are translated,
 * while rows are read live and their count can grow with fetchMore.
 */
#include "ui/datasetrowsource.h"

#include "dal/dataset.h"

#include <QHeaderView>

namespace ui {

DataSetRowSource::DataSetRowSource(dal::DataSet &dataSet, const QHeaderView *header)
    : m_dataSet(dataSet)
{
    const int fields = dataSet.fieldCount();
    // The header may lag behind the data set (not yet reset): then the fields' order is the grid's.
    const bool useHeader = header && header->count() == fields;
    // With the last of three fields dragged to the front, m_columns holds 2, 0, 1.
    for (int visual = 0; visual < fields; ++visual)
        m_columns.append(useHeader ? header->logicalIndex(visual) : visual);
}

QString DataSetRowSource::fieldName(int column) const
{
    return m_dataSet.fields().at(m_columns.at(column)).name;
}

qsizetype DataSetRowSource::rowCount() const
{
    return m_dataSet.recordCount();
}

bool DataSetRowSource::isNull(qsizetype row, int column) const
{
    return m_dataSet.rows().isNull(row, m_columns.at(column));
}

std::string_view DataSetRowSource::valueUtf8(qsizetype row, int column) const
{
    return m_dataSet.rows().utf8(row, m_columns.at(column));
}

bool DataSetRowSource::fetchMore()
{
    // A packet may bring no rows although more can follow, so an empty one must not end the
    // export.
    while (m_dataSet.canFetchMore()) {
        if (m_dataSet.fetchMore() > 0)
            return true;
    }
    return false;
}

} // namespace ui
