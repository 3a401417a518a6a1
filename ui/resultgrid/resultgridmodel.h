#pragma once

#include "dal/dataset.h"

#include <QAbstractTableModel>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace ui {

class DataSource;

// The result grid's view of whatever the data source points at: one column per field titled with
// the field's name, the rows fetched so far, and more rows fetched a packet at a time as the view
// scrolls towards the end (canFetchMore/fetchMore). NULL is shown apart from empty text; long and
// multi-line values are shown on one line, shortened, so painting stays cheap.
//
// Editing works on one row at a time, the way a data grid does: the first change to a row starts a
// buffer holding that row's values; the buffer is shown in place of the stored row until it is
// posted (one UPDATE or INSERT through the data set) or cancelled. A row appended for insertion
// lives only in the buffer, after the fetched rows. A post that fails keeps the buffer, so the
// user's values are never lost by a refusal of the database. Who decides when to post is the
// grid (ResultGrid): this model only keeps the buffer and carries out post, cancel and delete.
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
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt::EditRole: a QString is the new text (empty text stays empty text), an invalid QVariant is NULL.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Brings in every remaining row (Ctrl+End); errors go to fetchFailed like a scroll's. progress
    // as for DataSet::fetchAll: a stop keeps the rows that had arrived and reports the abort there.
    void fetchAll(const std::function<bool(qsizetype rows)> &progress = {});
    // The one line a value is shown as.
    static QString displayText(const QString &value);

    // The grid's own read-only flag, which follows the connection's Read only box.
    void setReadOnly(bool readOnly);
    // Why no edit can start now; empty when editing is allowed.
    QString editRefusal() const { return m_refusal; }
    bool editable() const { return m_refusal.isEmpty(); }
    // Asks the data set again; its options can change without a signal (Connect sets them).
    void refreshEditRefusal();

    // True while rows come or go inside the model; the view's signals then are no user's move.
    bool changingRows() const { return m_changingRows; }

    bool hasPendingEdit() const { return m_edit.has_value(); }
    // The row the buffer belongs to, -1 without one.
    int pendingRow() const { return m_edit ? m_edit->row : -1; }
    bool pendingIsNewRow() const { return m_edit && m_edit->isNew; }
    // An appended row nobody has typed into: leaving it drops it, there is nothing to post.
    bool pendingIsUntouchedNewRow() const { return m_edit && m_edit->isNew && !m_edit->touched; }

    // Appends an empty row in the buffer and returns its index, or -1 when editing is refused or
    // another row's edit is still pending.
    int appendNewRow();
    // Sends the buffered row to the database; nothing happens without a buffer. The database's
    // message on failure, with the buffer kept.
    std::optional<QString> postEdit();
    // What the data set said of its last write beyond success (one of several identical rows
    // written); empty when there is nothing to add.
    QString lastWriteNote() const;
    // Drops the buffer: an existing row shows its stored values again, an appended row disappears.
    void cancelEdit();
    // Deletes a stored row through the data set; the database's message on failure.
    std::optional<QString> deleteStoredRow(int row);

signals:
    // A packet fetched for the view failed; the message is the database's.
    void fetchFailed(const QString &message);
    // Editing became allowed or refused (read-only flag, another data set, opened or closed).
    void editRefusalChanged(const QString &refusal);

private:
    struct RowEdit
    {
        int row = -1;
        bool isNew = false;
        bool touched = false;
        // nullopt is NULL.
        QList<std::optional<QString>> values;
        QList<bool> changed;
    };

    void bind(dal::DataSet *dataSet);
    void rebuild();
    void onRowsAppended(qsizetype first, qsizetype last);
    // Shows the rows that arrived while the controls were disabled.
    void catchUpRows();
    void onRowsRemoved(qsizetype first, qsizetype last);
    bool active() const;
    void dropNewRowSilently();
    std::optional<QString> cellValue(int row, int column) const;
    QList<QVariant> boundValues(const RowEdit &edit) const;

    DataSource *m_source;
    QPointer<dal::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    // Stored rows shown; an appended row in the buffer comes after them.
    int m_rows = 0;
    int m_columns = 0;
    bool m_readOnly = false;
    QString m_refusal;
    std::optional<RowEdit> m_edit;
    bool m_insertingBufferedRow = false;
    bool m_changingRows = false;
};

} // namespace ui
