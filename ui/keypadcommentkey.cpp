#include "ui/keypadcommentkey.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

bool isCtrlKeypadDivide(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Slash && key->modifiers() == (Qt::ControlModifier | Qt::KeypadModifier);
}

} // namespace

KeypadCommentKey::KeypadCommentKey(QWidget *editor, QAction *comment)
    : QObject(editor)
    , m_editor(editor)
    , m_comment(comment)
{
    editor->installEventFilter(this);
}

bool KeypadCommentKey::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return false;
    if (!isCtrlKeypadDivide(static_cast<QKeyEvent *>(event)))
        return false;
    // Taken even when the action is disabled: the editor has no use of its own for this key.
    m_comment->trigger();
    return true;
}

} // namespace ui
