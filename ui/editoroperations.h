#pragma once

#include "logic/linecomments.h"

#include <QStringList>

class QAction;
class QsciScintilla;

namespace ui {

// The comment toggle's view of a QScintilla editor, for the user-interface thread only.
//
// QScintilla positions are byte offsets into the document's UTF-8 text, while the rest of the
// program (and every QString) counts UTF-16 code units: 'è' is two bytes but one unit, an emoji four
// bytes but two units. Every offset crossing this class is converted, using Scintilla's UTF-16 line
// index so that a conversion costs one line's length, not the document's.
//
// Every change is one replacement of only the bytes that differ: QScintilla's accessibility support
// counts the characters from the start of the text at each change, so ten thousand small edits of a
// large text take minutes where one edit takes milliseconds.
class ScintillaLineEditor final : public logic::LineEditor
{
public:
    explicit ScintillaLineEditor(QsciScintilla *editor);
    ~ScintillaLineEditor() override;
    ScintillaLineEditor(const ScintillaLineEditor &) = delete;
    ScintillaLineEditor &operator=(const ScintillaLineEditor &) = delete;

    bool applicationTerminating() const override;
    bool isVisible() const override;
    bool hasFocus() const override;
    int caretLine() const override;
    int blockBeginLine() const override;
    int blockEndLine() const override;
    int selStart() const override;
    int selLength() const override;
    void setSelection(int start, int length) override;
    QString line(int number) const override;
    void replaceLines(int first, const QStringList &lines) override;

    int characterOffset(int bytePosition) const;
    int bytePosition(int characterOffset) const;

private:
    QsciScintilla *m_editor;
};

// The editor's lines without terminators; an empty editor has none.
QStringList editorLines(const QsciScintilla *editor);
// Loads the lines, joined with the editor's line break, as the whole text; the undo history starts
// afresh.
void setEditorLines(QsciScintilla *editor, const QStringList &lines);

// The three line operations of the editor's actions. Each change is one undo step.
void toggleLineComments(QsciScintilla *memoSQL);
void trimFirstChar(QsciScintilla *memoSQL);
void clearEdit(QsciScintilla *memoSQL);

// Gives the comment action Ctrl + keypad divide and takes Ctrl+/ away from the editor's own key map,
// which would otherwise claim the key (keypad or not) while the editor has the focus, and has the
// editor itself run the action on the key where the platform's shortcut matching misses it. The
// action must belong to the editor's window for its window-wide shortcut to fire.
void installCommentShortcut(QsciScintilla *memoSQL, QAction *actEditorCommenta);

} // namespace ui
