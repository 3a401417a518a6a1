/*
 * Edits result grid cells in a line edit and shows tool tips for text that does not fit. The
 * editor's modified flag links the steps: setEditorData loads the cell only while it is clear,
 * typing sets it, and setModelData writes only when it is set. m_editor tracks the open editor, so
 * the grid can commit or close it from outside and eventFilter can offer its keys to the handler
 * first.
 */
#include "ui/resultgrid/gridcelldelegate.h"

#include "ui/resultgrid/resultgridmodel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>

#include <limits>

namespace ui {

GridCellDelegate::GridCellDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    setObjectName(QStringLiteral("DBGridCellEditor"));
}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("DBGridEditor"));
    editor->setFrame(false);
    // QLineEdit's default limit would cut long values the moment the user edits them.
    editor->setMaxLength(std::numeric_limits<int>::max());
    m_editor = editor;
    return editor;
}

void GridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // A refresh of the cell must not throw away what the user is typing.
    if (edit->isModified())
        return;
    // An invalid value stands for NULL and shows the placeholder; an empty string is valid and
    // shows nothing.
    const QVariant value = index.data(Qt::EditRole);
    edit->setPlaceholderText(value.isValid() ? QString() : ResultGridModel::nullText());
    edit->setText(value.isValid() ? value.toString() : QString());
    edit->setModified(false);
}

void GridCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !edit->isModified())
        return;
    model->setData(index, edit->text(), Qt::EditRole);
    // Cleared after the write, so a second commit writes nothing and a refresh can load the cell
    // again.
    edit->setModified(false);
}

void GridCellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // The base class deletes the editor later, so the pointer is dropped now; the test keeps a
    // newer editor's pointer.
    if (editor == m_editor)
        m_editor.clear();
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The model's own tip (a long or multi-line value) first; otherwise the value itself, when
    // the cell's text area is too narrow for it.
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        const QWidget *widget = shown.widget ? shown.widget : view;
        const QRect textArea = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &shown, widget);
        // Allows for the margin on both sides: a text area 60 wide with a frame margin of 2 leaves
        // 60 - 2 * 3 = 54 for the text.
        const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        if (shown.fontMetrics.horizontalAdvance(shown.text) > textArea.width() - 2 * margin)
            tip = shown.text;
    }
    if (tip.isEmpty()) {
        // Removes a tip still showing from another cell.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
    return true;
}

QLineEdit *GridCellDelegate::openEditor() const
{
    return m_editor;
}

void GridCellDelegate::commitOpenEditor()
{
    // The view answers this signal by calling setModelData; the editor stays open.
    if (m_editor)
        emit commitData(m_editor);
}

void GridCellDelegate::closeOpenEditor(bool commit)
{
    if (!m_editor)
        return;
    // A local copy, because m_editor can be cleared while the signals are handled.
    QLineEdit *editor = m_editor;
    if (commit)
        emit commitData(editor);
    else
        editor->setModified(false);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool GridCellDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Keys the handler declines go on to the base class, with its usual handling of Enter, Esc and
    // Tab.
    if (event->type() == QEvent::KeyPress && watched == m_editor && m_keys
        && m_keys(static_cast<QKeyEvent *>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace ui
