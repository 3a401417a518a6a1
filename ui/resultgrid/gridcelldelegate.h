#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace ui {

// The result grid's cell editor: a one-line text box that writes back only what the user changed,
// so that opening the editor on a cell (it opens on every cell the user moves to) never turns a
// NULL into empty text or rewrites a value it could not show whole. A NULL cell shows "(NULL)" as
// a placeholder. Keys pressed in the editor go to the grid's key handler first, because the
// text box would otherwise keep some of them (Ctrl+Delete, Enter, Esc) for itself.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Returns true when it used the key; the editor then never sees it.
    using KeyHandler = std::function<bool(QKeyEvent *)>;

    explicit GridCellDelegate(QObject *parent = nullptr);

    void setKeyHandler(KeyHandler handler) { m_keys = std::move(handler); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // The whole value of a cell whose text the column cuts short.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The editor open now, if any.
    QLineEdit *openEditor() const;
    // Writes what the user typed into the open editor to the model.
    void commitOpenEditor();
    // Closes the open editor; its text is written first only when commit is true.
    void closeOpenEditor(bool commit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyHandler m_keys;
    mutable QPointer<QLineEdit> m_editor;
};

} // namespace ui
