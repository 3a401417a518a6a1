/*
 * Takes End and Tab key presses on the editor before it handles them itself. The event filter
 * picks a handler, which reads the caret and line state through Scintilla messages, has the logic
 * functions work out a target, and then moves the caret or inserts spaces. A handler that returns
 * false leaves the key to the editor.
 */
#include "ui/typingkeys.h"

#include "logic/typingrules.h"
#include "ui/scintillacalls.h"

#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

QString lineText(const QsciScintilla *editor, long line)
{
    // The line end position stops before the line-break characters, so they never count towards
    // the width.
    const long from = sci(editor, Sci::SCI_POSITIONFROMLINE, line);
    return QString::fromUtf8(byteRange(editor, from, sci(editor, Sci::SCI_GETLINEENDPOSITION, line)));
}

} // namespace

TypingKeys::TypingKeys(QsciScintilla *editor)
    : QObject(editor)
    , m_editor(editor)
{
    editor->installEventFilter(this);
}

bool TypingKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || event->type() != QEvent::KeyPress || m_editor->isReadOnly())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The numeric keypad's End carries KeypadModifier, which would otherwise fail the exact
    // comparisons below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_End && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))
        return enhancedEnd(modifiers == Qt::ShiftModifier);
    if (key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier)
        return smartTab();
    return false;
}

bool TypingKeys::enhancedEnd(bool extend)
{
    if (sci(m_editor, Sci::SCI_GETSELECTIONS) > 1)
        return false;
    const long caret = sci(m_editor, Sci::SCI_GETCURRENTPOS);
    const long line = sci(m_editor, Sci::SCI_LINEFROMPOSITION, caret);
    const long from = sci(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    const long to = sci(m_editor, Sci::SCI_GETLINEENDPOSITION, line);
    const bool inVirtualSpace = sci(m_editor, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0) > 0;
    // A caret beyond the line's end counts as not at the text's end.
    const qsizetype caretOffset = inVirtualSpace ? -1 : caret - from;
    // The offset counts bytes from the line's start, as Scintilla positions do, so adding it to
    // from gives a document position.
    const long target = from + long(logic::enhancedEndOffset(byteRange(m_editor, from, to), caretOffset));

    // SCI_SETSEL takes the anchor first and the caret second, so Shift+End keeps the anchor in
    // place.
    if (extend)
        sci(m_editor, Sci::SCI_SETSEL, sci(m_editor, Sci::SCI_GETANCHOR), target);
    else
        sci(m_editor, Sci::SCI_GOTOPOS, target);
    // Makes the new x position the one Up and Down aim for; otherwise they would return to the old
    // column.
    sci(m_editor, Sci::SCI_CHOOSECARETX);
    sci(m_editor, Sci::SCI_SCROLLCARET);
    return true;
}

bool TypingKeys::smartTab()
{
    if (sci(m_editor, Sci::SCI_GETSELECTIONS) > 1 || sci(m_editor, Sci::SCI_GETSELECTIONEMPTY) == 0
        || sci(m_editor, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0) > 0)
        return false;
    const long caret = sci(m_editor, Sci::SCI_GETCURRENTPOS);
    const long caretLine = sci(m_editor, Sci::SCI_LINEFROMPOSITION, caret);
    const int column = int(sci(m_editor, Sci::SCI_GETCOLUMN, caret));
    const int tabWidth = m_editor->tabWidth();

    for (long line = caretLine - 1; line >= 0; --line) {
        const QString above = lineText(m_editor, line);
        if (logic::displayWidth(above, tabWidth) <= column)
            continue;
        const int target = logic::nextWordStartColumn(above, column, tabWidth);
        // The nearest line that reaches past the caret decides alone; without a later word start
        // there, no line further up is tried.
        if (target <= column)
            return false;
        // With the caret at column 2 and a target of 4, two spaces go in.
        const QByteArray spaces(target - column, ' ');
        m_editor->SendScintilla(Sci::SCI_REPLACESEL, spaces.constData());
        return true;
    }
    return false;
}

} // namespace ui
