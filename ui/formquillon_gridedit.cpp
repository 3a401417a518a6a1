#include "ui/formquillon.h"

#include "ui/gridcelldelegate.h"
#include "logic/statementcheck.h"
#include "ui/resultgridmodel.h"
#include "ui/userprompts.h"

#include "dal/connection.h"

#include <QCoreApplication>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

QString deleteQuestion()
{
    return QCoreApplication::translate("Quillon", "Cancellare la riga selezionata?");
}

QString unpostedQuestion(const QString &failure)
{
    return QCoreApplication::translate("Quillon", "La riga modificata non è stata salvata:\n%1\n\nScartare la modifica e continuare?")
        .arg(failure);
}

bool plainKey(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool ctrlKey(const QKeyEvent *event, int key)
{
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// A key that would start typing into a cell.
bool typingKey(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return event->key() == Qt::Key_F2 || (!text.isEmpty() && text.at(0).isPrint());
}

} // namespace

void TFormQuillon::setUpGridEditing()
{
    m_gridDelegate = new ui::GridCellDelegate(DBGrid);
    m_gridDelegate->setKeyHandler([this](QKeyEvent *event) { return gridEditKey(event, true); });
    DBGrid->setItemDelegate(m_gridDelegate);
    DBGrid->setTabKeyNavigation(true);

    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFormQuillon::gridRowChanged);
    m_gridFocusConnection = connect(qApp, &QApplication::focusChanged, DBGrid,
                                    [this](QWidget *old, QWidget *now) { gridFocusChanged(old, now); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_gridModel->editable())
            showGridEditRefusal();
    });
    // Every new result may be refused for a reason of its own; each is told once.
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, [this] { m_gridRefusalShown.clear(); });
    connect(ADConnection1, &dal::Connection::afterConnect, m_gridModel, &ui::ResultGridModel::refreshEditRefusal);
    connect(ADConnection1, &dal::Connection::afterDisconnect, m_gridModel,
            &ui::ResultGridModel::refreshEditRefusal);
}

void TFormQuillon::tearDownGridEditing()
{
    disconnect(m_gridFocusConnection);
    disconnect(m_gridModel, nullptr, this, nullptr);
    disconnect(DBGrid, nullptr, this, nullptr);
    disconnect(DBGrid->selectionModel(), nullptr, this, nullptr);
    m_gridDelegate->setKeyHandler({});
}

void TFormQuillon::applyGridReadOnly(bool readOnly)
{
    m_gridModel->setReadOnly(readOnly);
    // The editor is always shown: it opens on the cell the user moves to, as well as on typing.
    DBGrid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

bool TFormQuillon::gridEditKey(QKeyEvent *event, bool inEditor)
{
    const int key = event->key();
    if (key == Qt::Key_Insert && plainKey(event)) {
        insertGridRow();
        return true;
    }
    if (ctrlKey(event, Qt::Key_Delete)) {
        deleteGridRow();
        return true;
    }
    if (ctrlKey(event, Qt::Key_0)) {
        setGridCellNull();
        return true;
    }
    if (key == Qt::Key_Escape && plainKey(event)) {
        if (!m_gridModel->hasPendingEdit())
            return false;
        cancelGridEdit();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plainKey(event)) {
        if (inEditor)
            m_gridDelegate->closeOpenEditor(true);
        else if (!m_gridModel->hasPendingEdit())
            return false;
        if (postGridEdit() && inEditor)
            reopenGridEditor();
        return true;
    }
    if ((key == Qt::Key_Tab && plainKey(event)) || key == Qt::Key_Backtab)
        return gridTabKey(key == Qt::Key_Tab, inEditor);
    if (inEditor)
        return false;
    if (key == Qt::Key_Down && plainKey(event)) {
        // Down past the last row appends one, once every row of the result is in.
        const QModelIndex current = DBGrid->currentIndex();
        if (!current.isValid() || current.row() != m_gridModel->rowCount() - 1 || m_gridModel->canFetchMore({}))
            return false;
        if (!m_gridModel->editable())
            return false;
        insertGridRow();
        return true;
    }
    if (typingKey(event) && !m_gridModel->editable())
        showGridEditRefusal();
    return false;
}

bool TFormQuillon::gridTabKey(bool forward, bool inEditor)
{
    // Qt's own Tab wraps from the last cell to the first and back; in a data grid Tab past the end
    // goes on to a new row, and Shift+Tab stops at the first cell.
    const QModelIndex current = DBGrid->currentIndex();
    if (!current.isValid())
        return false;
    if (!forward)
        return current.row() == 0 && current.column() == 0;
    if (current.row() != m_gridModel->rowCount() - 1 || current.column() != m_gridModel->columnCount() - 1)
        return false;
    if (m_gridModel->canFetchMore({})) {
        m_gridModel->fetchMore({});
        return false;
    }
    if (!m_gridModel->editable() || m_gridModel->pendingIsUntouchedNewRow())
        return true;
    if (inEditor)
        m_gridDelegate->closeOpenEditor(true);
    insertGridRow(0);
    return true;
}

void TFormQuillon::showGridEditRefusal()
{
    const QString refusal = m_gridModel->editRefusal();
    if (refusal.isEmpty() || refusal == m_gridRefusalShown)
        return;
    m_gridRefusalShown = refusal;
    AddToLog(refusal);
}

void TFormQuillon::keepGridOnRow(int row)
{
    if (row < 0 || row >= m_gridModel->rowCount())
        return;
    const QModelIndex current = DBGrid->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    m_movingGridBack = true;
    DBGrid->setCurrentIndex(m_gridModel->index(row, current.isValid() ? current.column() : 0));
    m_movingGridBack = false;
}

void TFormQuillon::reselectGridCurrent()
{
    // The key or click that tried to leave the row still selects its target once the handlers
    // return; the selection goes back to the cell the grid stayed on right after. Called after
    // any modal prompt, whose own event loop would run the timer too early.
    QTimer::singleShot(0, DBGrid, [this] {
        if (!DBGrid->currentIndex().isValid())
            return;
        DBGrid->selectionModel()->select(DBGrid->currentIndex(), QItemSelectionModel::ClearAndSelect);
        if (DBGrid->hasFocus())
            reopenGridEditor();
    });
}

std::optional<QString> TFormQuillon::postPendingGridRow(int &row)
{
    m_gridDelegate->commitOpenEditor();
    if (!m_gridModel->hasPendingEdit())
        return std::nullopt;
    if (m_gridModel->pendingIsUntouchedNewRow()) {
        m_gridModel->cancelEdit();
        return std::nullopt;
    }
    row = m_gridModel->pendingRow();
    const std::optional<QString> failure = m_gridModel->postEdit();
    if (failure)
        AddToLog(*failure);
    return failure;
}

bool TFormQuillon::postGridEdit()
{
    int row = -1;
    const std::optional<QString> failure = postPendingGridRow(row);
    if (!failure)
        return true;
    // The row stays where the user can see it, with the values typed, to correct or cancel (Esc).
    keepGridOnRow(row);
    m_prompts->reportError(*failure);
    reselectGridCurrent();
    return false;
}

bool TFormQuillon::settleGridEdit()
{
    int row = -1;
    const std::optional<QString> failure = postPendingGridRow(row);
    if (!failure)
        return true;
    if (m_prompts->askYesNo(logic::questionTitle(), unpostedQuestion(*failure))) {
        m_gridDelegate->closeOpenEditor(false);
        m_gridModel->cancelEdit();
        AddToLog(QCoreApplication::translate("Quillon", "Modifica della riga scartata."));
        return true;
    }
    keepGridOnRow(row);
    reselectGridCurrent();
    DBGrid->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFormQuillon::cancelGridEdit()
{
    m_gridDelegate->closeOpenEditor(false);
    m_gridModel->cancelEdit();
    reopenGridEditor();
}

void TFormQuillon::reopenGridEditor()
{
    // The editor stays shown on the current cell, as it is everywhere else in the grid.
    const QModelIndex current = DBGrid->currentIndex();
    if (current.isValid() && m_gridModel->editable() && !m_gridDelegate->openEditor())
        DBGrid->edit(current);
}

void TFormQuillon::insertGridRow(int column)
{
    if (!m_gridModel->editable()) {
        showGridEditRefusal();
        return;
    }
    if (column < 0)
        column = std::max(0, DBGrid->currentIndex().column());
    if (!m_gridModel->pendingIsUntouchedNewRow()) {
        if (!postGridEdit())
            return;
        if (m_gridModel->appendNewRow() < 0)
            return;
    }
    const QModelIndex cell = m_gridModel->index(m_gridModel->pendingRow(), column);
    DBGrid->setCurrentIndex(cell);
    DBGrid->scrollTo(cell);
}

void TFormQuillon::deleteGridRow()
{
    if (!m_gridModel->editable()) {
        showGridEditRefusal();
        return;
    }
    const QModelIndex current = DBGrid->currentIndex();
    if (!current.isValid())
        return;
    if (m_gridModel->pendingIsNewRow() && current.row() == m_gridModel->pendingRow()) {
        // Never written: nothing to ask, nothing to send.
        cancelGridEdit();
        return;
    }
    if (m_gridModel->hasPendingEdit() && m_gridModel->pendingRow() != current.row() && !postGridEdit())
        return;
    if (!m_prompts->askYesNo(logic::questionTitle(), deleteQuestion()))
        return;
    m_gridDelegate->closeOpenEditor(false);
    if (const std::optional<QString> failure = m_gridModel->deleteStoredRow(current.row())) {
        AddToLog(*failure);
        m_prompts->reportError(*failure);
    }
}

void TFormQuillon::setGridCellNull()
{
    if (!m_gridModel->editable()) {
        showGridEditRefusal();
        return;
    }
    const QModelIndex current = DBGrid->currentIndex();
    if (!current.isValid())
        return;
    // What was typed in this cell gives way to NULL; the other cells of the row keep theirs.
    m_gridDelegate->closeOpenEditor(false);
    m_gridModel->setData(current, QVariant(), Qt::EditRole);
    reopenGridEditor();
}

void TFormQuillon::gridRowChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_movingGridBack || m_gridModel->changingRows() || !m_gridModel->hasPendingEdit())
        return;
    if (current.isValid() && current.row() == m_gridModel->pendingRow())
        return;
    postGridEdit();
}

void TFormQuillon::gridFocusChanged(QWidget *old, QWidget *now)
{
    const auto inGrid = [this](QWidget *widget) { return widget && (widget == DBGrid || DBGrid->isAncestorOf(widget)); };
    // Only a move to another part of this window counts: a message box or another application
    // taking the focus is not the user leaving the grid.
    if (!now || now->window() != this || !inGrid(old) || inGrid(now))
        return;
    if (m_gridModel->hasPendingEdit())
        postGridEdit();
}
