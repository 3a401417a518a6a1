#include "ui/editoroperations.h"

#include "ui/logic/trimfirst.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

#include <algorithm>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

long sci(const QsciScintilla *editor, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return editor->SendScintilla(message, wParam, lParam);
}

// Set once the event loop is about to end; Qt has no flag of its own for that moment.
bool s_quitting = false;

void watchApplicationQuit()
{
    static bool watching = false;
    if (watching || !QCoreApplication::instance())
        return;
    watching = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { s_quitting = true; });
}

QString lineBreak(const QsciScintilla *editor)
{
    switch (editor->eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    case QsciScintilla::EolUnix:
        break;
    }
    return QStringLiteral("\n");
}

void replaceBytes(QsciScintilla *editor, long from, long to, const QByteArray &bytes)
{
    sci(editor, Sci::SCI_SETTARGETRANGE, from, to);
    editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
}

} // namespace

ScintillaLineEditor::ScintillaLineEditor(QsciScintilla *editor)
    : m_editor(editor)
{
    watchApplicationQuit();
    sci(m_editor, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

ScintillaLineEditor::~ScintillaLineEditor()
{
    sci(m_editor, Sci::SCI_RELEASELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

bool ScintillaLineEditor::applicationTerminating() const
{
    return s_quitting || QCoreApplication::closingDown();
}

bool ScintillaLineEditor::isVisible() const
{
    return m_editor->isVisible();
}

bool ScintillaLineEditor::hasFocus() const
{
    return m_editor->hasFocus();
}

int ScintillaLineEditor::caretLine() const
{
    return int(sci(m_editor, Sci::SCI_LINEFROMPOSITION, sci(m_editor, Sci::SCI_GETCURRENTPOS))) + 1;
}

int ScintillaLineEditor::blockBeginLine() const
{
    return int(sci(m_editor, Sci::SCI_LINEFROMPOSITION, sci(m_editor, Sci::SCI_GETSELECTIONSTART))) + 1;
}

int ScintillaLineEditor::blockEndLine() const
{
    return int(sci(m_editor, Sci::SCI_LINEFROMPOSITION, sci(m_editor, Sci::SCI_GETSELECTIONEND))) + 1;
}

int ScintillaLineEditor::selStart() const
{
    return characterOffset(int(sci(m_editor, Sci::SCI_GETSELECTIONSTART)));
}

int ScintillaLineEditor::selLength() const
{
    const long start = sci(m_editor, Sci::SCI_GETSELECTIONSTART);
    const long end = sci(m_editor, Sci::SCI_GETSELECTIONEND);
    return start == end ? 0 : characterOffset(int(end)) - characterOffset(int(start));
}

void ScintillaLineEditor::setSelection(int start, int length)
{
    sci(m_editor, Sci::SCI_SETSEL, bytePosition(start), bytePosition(start + length));
}

QString ScintillaLineEditor::line(int number) const
{
    const long from = sci(m_editor, Sci::SCI_POSITIONFROMLINE, number - 1);
    const long to = sci(m_editor, Sci::SCI_GETLINEENDPOSITION, number - 1);
    if (from < 0 || to <= from)
        return {};
    const auto *bytes = static_cast<const char *>(reinterpret_cast<void *>(
        sci(m_editor, Sci::SCI_GETRANGEPOINTER, from, to - from)));
    return QString::fromUtf8(bytes, to - from);
}

void ScintillaLineEditor::setLine(int number, const QString &text)
{
    const long line = number - 1;
    const bool keepCaret = sci(m_editor, Sci::SCI_GETSELECTIONEMPTY) != 0;
    const long caret = sci(m_editor, Sci::SCI_GETCURRENTPOS);
    const long caretLine = sci(m_editor, Sci::SCI_LINEFROMPOSITION, caret);
    const long caretColumn = sci(m_editor, Sci::SCI_COUNTCODEUNITS,
                                 sci(m_editor, Sci::SCI_POSITIONFROMLINE, caretLine), caret);

    const long from = sci(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    replaceBytes(m_editor, from, sci(m_editor, Sci::SCI_GETLINEENDPOSITION, line), text.toUtf8());

    if (keepCaret && caretLine == line) {
        const long end = sci(m_editor, Sci::SCI_GETLINEENDPOSITION, line);
        const long units = std::min<long>(caretColumn, sci(m_editor, Sci::SCI_COUNTCODEUNITS, from, end));
        sci(m_editor, Sci::SCI_SETEMPTYSELECTION, sci(m_editor, Sci::SCI_POSITIONRELATIVECODEUNITS, from, units));
    }
}

int ScintillaLineEditor::characterOffset(int bytePosition) const
{
    const long line = sci(m_editor, Sci::SCI_LINEFROMPOSITION, bytePosition);
    const long lineStart = sci(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    return int(sci(m_editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16)
               + sci(m_editor, Sci::SCI_COUNTCODEUNITS, lineStart, bytePosition));
}

int ScintillaLineEditor::bytePosition(int characterOffset) const
{
    if (characterOffset <= 0)
        return 0;
    const long line = sci(m_editor, Sci::SCI_LINEFROMINDEXPOSITION, characterOffset,
                          Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = sci(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    const long units = characterOffset
                       - sci(m_editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineEnd = sci(m_editor, Sci::SCI_GETLINEENDPOSITION, line);
    // Past the end of the text Scintilla answers 0: stay at the line's end instead.
    if (units >= sci(m_editor, Sci::SCI_COUNTCODEUNITS, lineStart, lineEnd))
        return int(std::max(lineEnd, std::min<long>(lineStart + units, sci(m_editor, Sci::SCI_GETLENGTH))));
    return int(sci(m_editor, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, units));
}

QStringList editorLines(const QsciScintilla *editor)
{
    const QString text = editor->text();
    QStringList lines;
    if (text.isEmpty())
        return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

void setEditorLines(QsciScintilla *editor, const QStringList &lines)
{
    editor->setText(lines.join(lineBreak(editor)));
}

void toggleLineComments(QsciScintilla *memoSQL)
{
    ScintillaLineEditor lines(memoSQL);
    memoSQL->beginUndoAction();
    logic::ToggleLineComments(lines);
    memoSQL->endUndoAction();
}

void trimFirstChar(QsciScintilla *memoSQL)
{
    const QStringList before = editorLines(memoSQL);
    const QStringList after = logic::trimFirstCharacter(before);
    if (after != before) {
        // The caret stays on its line, on the character it stood before.
        const long caret = sci(memoSQL, Sci::SCI_GETCURRENTPOS);
        const long caretLine = sci(memoSQL, Sci::SCI_LINEFROMPOSITION, caret);
        const long column = sci(memoSQL, Sci::SCI_COUNTCODEUNITS,
                                sci(memoSQL, Sci::SCI_POSITIONFROMLINE, caretLine), caret);
        const qsizetype removed = before.value(caretLine).size() - after.value(caretLine).size();
        const long newColumn = std::clamp<long>(column - long(removed), 0, long(after.value(caretLine).size()));

        memoSQL->beginUndoAction();
        replaceBytes(memoSQL, 0, sci(memoSQL, Sci::SCI_GETLENGTH), after.join(lineBreak(memoSQL)).toUtf8());
        memoSQL->endUndoAction();

        const long lineStart = sci(memoSQL, Sci::SCI_POSITIONFROMLINE, caretLine);
        sci(memoSQL, Sci::SCI_GOTOPOS, sci(memoSQL, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, newColumn));
    }
    memoSQL->setFocus(Qt::OtherFocusReason);
}

void clearEdit(QsciScintilla *memoSQL)
{
    memoSQL->clear();
    memoSQL->setFocus(Qt::OtherFocusReason);
}

void installCommentShortcut(QsciScintilla *memoSQL, QAction *actEditorCommenta)
{
    // QScintilla's key codes fold the keypad into the main keys, so this one entry is both keys.
    const int claimed = (Qt::CTRL | Qt::Key_Slash).toCombined();
    for (QsciCommand *command : memoSQL->standardCommands()->commands()) {
        if (command->key() == claimed)
            command->setKey(0);
        if (command->alternateKey() == claimed)
            command->setAlternateKey(0);
    }
    actEditorCommenta->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)));
    actEditorCommenta->setShortcutContext(Qt::WindowShortcut);
}

} // namespace ui
