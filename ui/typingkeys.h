#pragma once

#include <QObject>

class QsciScintilla;

namespace ui {

// The two typing behaviours QScintilla lacks, taken on the editor's key presses before its own
// key map sees them:
// - End goes first to the last non-blank character of the line, then to the line's end;
// - Tab without a selection moves under the start of the next word of the nearest line above that
//   reaches past the caret, filling with spaces (elsewhere Tab keeps QScintilla's behaviour).
class TypingKeys final : public QObject
{
    Q_OBJECT
public:
    // Installs itself on editor, which owns it.
    explicit TypingKeys(QsciScintilla *editor);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool enhancedEnd(bool extend);
    bool smartTab();

    QsciScintilla *m_editor;
};

} // namespace ui
