/*
 * Holds the data set the grid is bound to and signals a change of it; disable calls nest, and
 * controlsEnabled is emitted when the last one is undone.
 */
#include "ui/datasource.h"

#include "dal/dataset.h"

namespace ui {

DataSource::DataSource(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataSource"));
}

void DataSource::setDataSet(dal::DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    emit dataSetChanged(dataSet);
}

bool DataSource::isActive() const
{
    return m_dataSet && m_dataSet->isActive();
}

void DataSource::disableControls()
{
    ++m_disabled;
}

void DataSource::enableControls()
{
    // An enable without a disable is ignored, so the count never goes negative.
    if (m_disabled > 0 && --m_disabled == 0)
        emit controlsEnabled();
}

} // namespace ui
