#include "ui/resultgrid/resultgrid.h"

#include "ui/resultgrid/gridcelldelegate.h"
#include "ui/resultgrid/resultgridmodel.h"
#include "ui/userprompts.h"
#include "logic/statementcheck.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace ui {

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

void ResultGrid::applyReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    // The editor is always shown: it opens on the cell the user moves to, as well as on typing.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                                   | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

bool ResultGrid::editKey(QKeyEvent *event, bool inEditor)
{
    const int key = event->key();
    if (key == Qt::Key_Insert && plainKey(event)) {
        insertEditRow();
        return true;
    }
    if (ctrlKey(event, Qt::Key_Delete)) {
        deleteCurrentRow();
        return true;
    }
    if (ctrlKey(event, Qt::Key_0)) {
        setCurrentCellNull();
        return true;
    }
    if (key == Qt::Key_Escape && plainKey(event)) {
        if (!m_model->hasPendingEdit())
            return false;
        cancelRowEdit();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plainKey(event)) {
        if (inEditor)
            m_delegate->closeOpenEditor(true);
        else if (!m_model->hasPendingEdit())
            return false;
        if (postRowEdit() && inEditor)
            reopenCellEditor();
        return true;
    }
    if ((key == Qt::Key_Tab && plainKey(event)) || key == Qt::Key_Backtab)
        return tabKey(key == Qt::Key_Tab, inEditor);
    if (inEditor)
        return false;
    if (key == Qt::Key_Down && plainKey(event)) {
        // Down past the last row appends one, once every row of the result is in.
        const QModelIndex current = currentIndex();
        if (!current.isValid() || current.row() != m_model->rowCount() - 1 || m_model->canFetchMore({}))
            return false;
        if (!m_model->editable())
            return false;
        insertEditRow();
        return true;
    }
    if (typingKey(event) && !m_model->editable())
        showEditRefusal();
    return false;
}

bool ResultGrid::tabKey(bool forward, bool inEditor)
{
    // Qt's own Tab wraps from the last cell to the first and back; in a data grid Tab past the end
    // goes on to a new row, and Shift+Tab stops at the first cell.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    if (!forward)
        return current.row() == 0 && current.column() == 0;
    if (current.row() != m_model->rowCount() - 1 || current.column() != m_model->columnCount() - 1)
        return false;
    if (m_model->canFetchMore({})) {
        m_model->fetchMore({});
        return false;
    }
    if (!m_model->editable() || m_model->pendingIsUntouchedNewRow())
        return true;
    if (inEditor)
        m_delegate->closeOpenEditor(true);
    insertEditRow(0);
    return true;
}

void ResultGrid::showEditRefusal()
{
    const QString refusal = m_model->editRefusal();
    if (refusal.isEmpty() || refusal == m_refusalShown)
        return;
    m_refusalShown = refusal;
    emit logLineReady(refusal);
}

void ResultGrid::keepOnRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    m_movingBack = true;
    setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : 0));
    m_movingBack = false;
}

void ResultGrid::reselectCurrentCell()
{
    // The key or click that tried to leave the row still selects its target once the handlers
    // return; the selection goes back to the cell the grid stayed on right after. Called after
    // any modal prompt, whose own event loop would run the timer too early.
    QTimer::singleShot(0, this, [this] {
        if (!currentIndex().isValid())
            return;
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        if (hasFocus())
            reopenCellEditor();
    });
}

std::optional<QString> ResultGrid::postPendingRow(int &row)
{
    m_delegate->commitOpenEditor();
    if (!m_model->hasPendingEdit())
        return std::nullopt;
    if (m_model->pendingIsUntouchedNewRow()) {
        m_model->cancelEdit();
        return std::nullopt;
    }
    row = m_model->pendingRow();
    const std::optional<QString> failure = m_model->postEdit();
    if (failure)
        emit logLineReady(*failure);
    else
        logWriteNote();
    return failure;
}

void ResultGrid::logWriteNote()
{
    // Which of several identical rows was written cannot be seen in the grid: the user is told
    // that one, and only one, was.
    if (const QString note = m_model->lastWriteNote(); !note.isEmpty())
        emit logLineReady(note);
}

bool ResultGrid::postRowEdit()
{
    int row = -1;
    const std::optional<QString> failure = postPendingRow(row);
    if (!failure)
        return true;
    // The row stays where the user can see it, with the values typed, to correct or cancel (Esc).
    keepOnRow(row);
    m_prompts->reportError(*failure);
    reselectCurrentCell();
    return false;
}

bool ResultGrid::settleEdit()
{
    int row = -1;
    const std::optional<QString> failure = postPendingRow(row);
    if (!failure)
        return true;
    if (m_prompts->askYesNo(logic::questionTitle(), unpostedQuestion(*failure))) {
        m_delegate->closeOpenEditor(false);
        m_model->cancelEdit();
        emit logLineReady(QCoreApplication::translate("Quillon", "Modifica della riga scartata."));
        return true;
    }
    keepOnRow(row);
    reselectCurrentCell();
    setFocus(Qt::OtherFocusReason);
    return false;
}

void ResultGrid::cancelRowEdit()
{
    m_delegate->closeOpenEditor(false);
    m_model->cancelEdit();
    reopenCellEditor();
}

void ResultGrid::reopenCellEditor()
{
    // The editor stays shown on the current cell, as it is everywhere else in the grid.
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_model->editable() && !m_delegate->openEditor())
        edit(current);
}

void ResultGrid::insertEditRow(int column)
{
    if (!m_model->editable()) {
        showEditRefusal();
        return;
    }
    if (column < 0)
        column = std::max(0, currentIndex().column());
    if (!m_model->pendingIsUntouchedNewRow()) {
        if (!postRowEdit())
            return;
        if (m_model->appendNewRow() < 0)
            return;
    }
    const QModelIndex cell = m_model->index(m_model->pendingRow(), column);
    setCurrentIndex(cell);
    scrollTo(cell);
}

QModelIndex ResultGrid::editableCurrentCell()
{
    if (!m_model->editable()) {
        showEditRefusal();
        return {};
    }
    return currentIndex();
}

void ResultGrid::deleteCurrentRow()
{
    const QModelIndex current = editableCurrentCell();
    if (!current.isValid())
        return;
    if (m_model->pendingIsNewRow() && current.row() == m_model->pendingRow()) {
        // Never written: nothing to ask, nothing to send.
        cancelRowEdit();
        return;
    }
    if (m_model->hasPendingEdit() && m_model->pendingRow() != current.row() && !postRowEdit())
        return;
    if (!m_prompts->askYesNo(logic::questionTitle(), deleteQuestion()))
        return;
    m_delegate->closeOpenEditor(false);
    if (const std::optional<QString> failure = m_model->deleteStoredRow(current.row())) {
        emit logLineReady(*failure);
        m_prompts->reportError(*failure);
    } else {
        logWriteNote();
    }
}

void ResultGrid::setCurrentCellNull()
{
    const QModelIndex current = editableCurrentCell();
    if (!current.isValid())
        return;
    // What was typed in this cell gives way to NULL; the other cells of the row keep theirs.
    m_delegate->closeOpenEditor(false);
    m_model->setData(current, QVariant(), Qt::EditRole);
    reopenCellEditor();
}

void ResultGrid::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_movingBack || m_model->changingRows() || !m_model->hasPendingEdit())
        return;
    if (current.isValid() && current.row() == m_model->pendingRow())
        return;
    postRowEdit();
}

void ResultGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    const auto inGrid = [this](QWidget *widget) { return widget && (widget == this || isAncestorOf(widget)); };
    // Only a move to another part of this window counts: a message box or another application
    // taking the focus is not the user leaving the grid.
    if (!now || now->window() != window() || !inGrid(old) || inGrid(now))
        return;
    if (m_model->hasPendingEdit())
        postRowEdit();
}

} // namespace ui
