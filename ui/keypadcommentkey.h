#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace ui {

// Runs the comment action on Ctrl + numeric keypad divide pressed in the editor. The action's own
// shortcut is not enough on X11: Qt's xcb key mapping offers the shortcut map the key without its
// keypad flag, so Ctrl + keypad divide never matches there, while the key press that then reaches
// the editor still carries Qt::KeypadModifier and so tells that key from the main keyboard's slash.
// Where the shortcut map does match (other platforms, synthetic events) the press never reaches the
// editor, so the action cannot run twice.
class KeypadCommentKey final : public QObject
{
    Q_OBJECT
public:
    // Installs itself on editor, which owns it.
    KeypadCommentKey(QWidget *editor, QAction *comment);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_editor;
    QAction *m_comment;
};

} // namespace ui
