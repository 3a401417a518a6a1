#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QTableView>

#include <initializer_list>
#include <optional>

class QKeyEvent;

namespace dal {
class Connection;
class DataSet;
} // namespace dal

namespace ui {

class DataSource;
class GridCellDelegate;
class GridKeys;
class ResultGridModel;
class UserPrompts;

// The result grid: the view of whatever the data source points at, its look, its keys, and the
// row being edited. The model keeps the buffered row; this class decides when it is posted or
// dropped (a move to another row, Enter, the focus leaving the grid, a command that replaces the
// result, the window closing). Questions and error boxes go through the window's prompts; lines
// for the activity log go out through logLineReady, in the order they happen.
//
// User-interface thread only. The window creates it under the designer's name (objectName
// "DBGrid"), attaches it once, and detaches it when it is destroyed.
class ResultGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);
    ~ResultGrid() override;

    // Shows what source points at from now on; the edit refusal follows the connection's state.
    void attach(DataSource *source, dal::Connection *connection);
    // Not owned; must outlive the grid's use, or be replaced before it goes.
    void setPrompts(UserPrompts *prompts);
    // Stops every reaction to signals, keys and focus. The window calls it as it is destroyed:
    // the grid outlives the window's own members, which its signals would otherwise reach.
    void detach();

    // The grid's read-only flag, kept in the "readOnly" property too; it follows the connection's
    // Read only box.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Before a command that closes or replaces the result: posts the pending row, or lets the
    // user drop the edit. False when the command must not go on.
    bool settleEdit();

    // The widths of a new result's columns, from each field's kind and size.
    void adjustColumnWidths();
    // From now on the grid's current row follows the current row of these data sets while code
    // walks them; calling it again adds nothing.
    void followCurrentRow(std::initializer_list<dal::DataSet *> dataSets);
    // While held, the current row still follows a walk but the grid does not scroll after it;
    // releasing scrolls once to where it is.
    void holdScrolling(bool hold);

signals:
    // A line for the activity log: a refusal to edit, the database's message.
    void logLineReady(const QString &line);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showCurrentRow();
    bool gridKey(QKeyEvent *event);
    void fetchToLastRow();

    void applyReadOnly(bool readOnly);
    bool editKey(QKeyEvent *event, bool inEditor);
    bool tabKey(bool forward, bool inEditor);
    void showEditRefusal();
    // The current cell when the grid may edit; otherwise an invalid index, the refusal shown.
    QModelIndex editableCurrentCell();
    void keepOnRow(int row);
    void reselectCurrentCell();
    // Posts the pending row, if any (an untouched new row is dropped instead); the database's
    // refusal, already logged, and the row it concerns when the post failed.
    std::optional<QString> postPendingRow(int &row);
    // Posts the buffered row; a failure is logged, shown, and leaves the grid on the row. True when
    // nothing is left pending.
    bool postRowEdit();
    void cancelRowEdit();
    // After a write that succeeded: a log line when the database had more to say than success.
    void logWriteNote();
    void reopenCellEditor();
    // column -1 keeps the current column.
    void insertEditRow(int column = -1);
    void deleteCurrentRow();
    void setCurrentCellNull();
    void onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void onFocusChanged(QWidget *old, QWidget *now);

    DataSource *m_source = nullptr;
    ResultGridModel *m_model = nullptr;
    GridCellDelegate *m_delegate = nullptr;
    GridKeys *m_keys = nullptr;
    UserPrompts *m_prompts = nullptr;
    // What attach wired to the grid's handlers; detach cuts exactly these.
    QList<QMetaObject::Connection> m_connections;
    bool m_movingBack = false;
    QString m_refusalShown;
};

} // namespace ui
