#pragma once

#include "dal/dataset.h"

#include <QAbstractTableModel>
#include <QMetaObject>
#include <QPointer>

namespace ui {

class DataSource;

// The result grid's view of whatever the data source points at: one column per field titled with
// the field's name, the rows fetched so far, and more rows fetched a packet at a time as the view
// scrolls towards the end (canFetchMore/fetchMore). NULL is shown apart from empty text; long and
// multi-line values are shown on one line, shortened, so painting stays cheap.
class ResultGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Display text of a NULL value.
    static QString nullText() { return QStringLiteral("(NULL)"); }
    // Longest display text of a value; the whole value stays in the data set and in exports.
    static constexpr int displayLimit = 300;

    explicit ResultGridModel(DataSource *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Brings in every remaining row (Ctrl+End); errors go to fetchFailed like a scroll's.
    void fetchAll();
    // The one line a value is shown as.
    static QString displayText(const QString &value);

signals:
    // A packet fetched for the view failed; the message is the database's.
    void fetchFailed(const QString &message);

private:
    void bind(dal::DataSet *dataSet);
    void onRowsAppended(qsizetype first, qsizetype last);
    bool active() const;

    DataSource *m_source;
    QPointer<dal::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace ui
