#pragma once

#include "dal/dataset.h"

#include <QObject>
#include <QPointer>

namespace ui {

// Binds the result grid to one data set, or to nothing. Where it points is the hand-over between
// the window's subsystems: the result query after Open, nothing while an Open runs and after it
// fails, the meta-information query after Tables, Count or Fields. Export and the idle enabling read
// whatever it points at.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);

    dal::DataSet *dataSet() const { return m_dataSet; }
    // nullptr points at nothing: the grid empties and loses its columns.
    void setDataSet(dal::DataSet *dataSet);
    // A data source that points at nothing counts as having no active data set.
    bool isActive() const;

    // While disabled, the grid stops following the data set's current row (a long walk by code).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

signals:
    void dataSetChanged(dal::DataSet *dataSet);
    void controlsEnabled();

private:
    QPointer<dal::DataSet> m_dataSet;
    int m_disabled = 0;
};

} // namespace ui
