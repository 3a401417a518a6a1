/*
 * Lets the comment and trim logic work on a Scintilla editor, and adds the editor's other text
 * operations. Scintilla addresses text by UTF-8 byte and counts lines from 0, while the logic
 * counts UTF-16 units and lines from 1; ScintillaLineEditor converts between them. Line
 * replacement and trimming go through replaceMinimal, which touches only the differing bytes, and
 * a lone caret is noted before the edit and put back after it.
 */
#include "ui/editoroperations.h"

#include "ui/keypadcommentkey.h"

#include "logic/trimfirst.h"
#include "ui/scintillacalls.h"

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

// Set once the event loop is about to end; Qt has no flag of its own for that moment.
bool s_quitting = false;

void watchApplicationQuit()
{
    static bool watching = false;
    // Without an application object the flag stays unset, so the next editor wrapper tries again.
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

// A replacement may start or end only where a character starts, and never inside a CR LF pair.
bool splitsCharacter(QByteArrayView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    const uchar c = uchar(text[at]);
    // A byte of the form 10xxxxxx continues a UTF-8 character: "è" is C3 A8, so a cut before A8 is
    // refused and one before C3 allowed. Both ends of the text are valid cuts.
    return (c & 0xC0) == 0x80 || (c == '\n' && text[at - 1] == '\r');
}

// Replaces the bytes from..to by replacement, touching only the part that differs.
void replaceMinimal(QsciScintilla *editor, long from, long to, const QByteArray &replacement)
{
    const QByteArrayView old = byteRange(editor, from, to);
    const QByteArrayView now(replacement);
    const qsizetype shorter = std::min(old.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == now[prefix])
        ++prefix;
    // Equal bytes may stop in mid-character: from "è" (C3 A8) to "é" (C3 A9) the prefix is 1 and
    // steps back to 0, so the whole character is replaced.
    while (splitsCharacter(old, prefix) || splitsCharacter(now, prefix))
        --prefix;
    qsizetype suffix = 0;
    // The limit leaves out the prefix, so that the two parts can't overlap: from "aa" to "a" the
    // prefix is 1 and the suffix 0, and one byte is deleted.
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && (splitsCharacter(old, old.size() - suffix) || splitsCharacter(now, now.size() - suffix)))
        --suffix;
    // Equal texts end here, without an edit or an undo step.
    if (prefix + suffix == old.size() && prefix + suffix == now.size())
        return;
    const QByteArray middle = replacement.mid(prefix, now.size() - prefix - suffix);
    sci(editor, Sci::SCI_SETTARGETRANGE, from + long(prefix), to - long(suffix));
    // The length is passed along, so a zero byte in the text doesn't cut it short.
    editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(middle.size()), middle.constData());
}

long unitsInLine(const QsciScintilla *editor, long line)
{
    // The line break is not counted, and a character outside the basic plane counts as 2.
    return sci(editor, Sci::SCI_COUNTCODEUNITS, sci(editor, Sci::SCI_POSITIONFROMLINE, line),
               sci(editor, Sci::SCI_GETLINEENDPOSITION, line));
}

// Where a lone caret stands, as a line and a column in UTF-16 units.
struct CaretPlace
{
    long line = -1;
    long column = 0;
};

CaretPlace loneCaret(const QsciScintilla *editor)
{
    // Any selection gives line -1, which putCaret takes as a request to leave the selection alone.
    if (sci(editor, Sci::SCI_GETSELECTIONEMPTY) == 0)
        return {};
    const long caret = sci(editor, Sci::SCI_GETCURRENTPOS);
    const long line = sci(editor, Sci::SCI_LINEFROMPOSITION, caret);
    return {line, sci(editor, Sci::SCI_COUNTCODEUNITS, sci(editor, Sci::SCI_POSITIONFROMLINE, line), caret)};
}

void putCaret(QsciScintilla *editor, const CaretPlace &place)
{
    if (place.line < 0)
        return;
    const long lineStart = sci(editor, Sci::SCI_POSITIONFROMLINE, place.line);
    // The edit may have shortened the line: column 10 on a line that now has 7 units becomes 7,
    // its end.
    const long units = std::min(place.column, unitsInLine(editor, place.line));
    const long position = units == 0 ? lineStart : sci(editor, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, units);
    sci(editor, Sci::SCI_SETEMPTYSELECTION, position);
}

} // namespace

ScintillaLineEditor::ScintillaLineEditor(QsciScintilla *editor)
    : m_editor(editor)
{
    watchApplicationQuit();
    // SCI_INDEXPOSITIONFROMLINE and SCI_LINEFROMINDEXPOSITION need this index. Scintilla counts
    // its users, so each allocation is paired with the release in the destructor, and the editor
    // must outlive this object.
    sci(m_editor, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

ScintillaLineEditor::~ScintillaLineEditor()
{
    sci(m_editor, Sci::SCI_RELEASELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

bool ScintillaLineEditor::applicationTerminating() const
{
    // closingDown() turns true only when the application object is being destroyed; s_quitting
    // covers the time from aboutToQuit until then.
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
    // The anchor goes to the start and the caret to the end.
    sci(m_editor, Sci::SCI_SETSEL, bytePosition(start), bytePosition(start + length));
}

QString ScintillaLineEditor::line(int number) const
{
    const long from = sci(m_editor, Sci::SCI_POSITIONFROMLINE, number - 1);
    const long to = sci(m_editor, Sci::SCI_GETLINEENDPOSITION, number - 1);
    // An empty line and one past the end of the text both give an empty string.
    if (from < 0 || to <= from)
        return {};
    return QString::fromUtf8(byteRange(m_editor, from, to));
}

void ScintillaLineEditor::replaceLines(int first, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const CaretPlace caret = loneCaret(m_editor);
    const long firstLine = first - 1;
    const long lastLine = firstLine + long(lines.size()) - 1;
    // The line breaks between the lines stay as they are, whatever their kind.
    QByteArray bytes;
    for (long line = firstLine; line <= lastLine; ++line) {
        bytes += lines.at(line - firstLine).toUtf8();
        if (line < lastLine) {
            // The bytes between one line's end and the next line's start are the break itself.
            bytes += byteRange(m_editor, sci(m_editor, Sci::SCI_GETLINEENDPOSITION, line),
                               sci(m_editor, Sci::SCI_POSITIONFROMLINE, line + 1));
        }
    }
    replaceMinimal(m_editor, sci(m_editor, Sci::SCI_POSITIONFROMLINE, firstLine),
                   sci(m_editor, Sci::SCI_GETLINEENDPOSITION, lastLine), bytes);
    putCaret(m_editor, caret);
}

int ScintillaLineEditor::characterOffset(int bytePosition) const
{
    const long line = sci(m_editor, Sci::SCI_LINEFROMPOSITION, bytePosition);
    const long lineStart = sci(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    // The units before the line plus those within it. In "è\nab" the b is at byte 4; its line
    // starts at byte 3 and unit 2, which gives 2 + 1 = 3.
    return int(sci(m_editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16)
               + sci(m_editor, Sci::SCI_COUNTCODEUNITS, lineStart, bytePosition));
}

int ScintillaLineEditor::bytePosition(int characterOffset) const
{
    if (characterOffset <= 0)
        return 0;
    // The way back from characterOffset: in "è\nab" offset 3 falls in the second line, which
    // starts at unit 2 and byte 3, so one unit further is byte 4.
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
    // An empty text has no lines, while "a\n" has two, the second one empty.
    if (text.isEmpty())
        return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break; without the skip it would add an empty line.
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
    // Undo therefore can't go back to the text before this call.
    sci(editor, Sci::SCI_EMPTYUNDOBUFFER);
}

void toggleLineComments(QsciScintilla *memoSQL)
{
    ScintillaLineEditor lines(memoSQL);
    // However many edits the toggling makes, one undo takes them all back.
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
        CaretPlace caret = loneCaret(memoSQL);
        if (caret.line >= 0) {
            // Moves the column by what its own line lost: 5 becomes 4 after one removed character,
            // and 0 stays 0.
            const qsizetype removed = before.value(caret.line).size() - after.value(caret.line).size();
            caret.column = std::max(caret.column - long(removed), 0L);
        }
        memoSQL->beginUndoAction();
        // Unlike replaceLines, this writes every break in the editor's current mode.
        replaceMinimal(memoSQL, 0, sci(memoSQL, Sci::SCI_GETLENGTH), after.join(lineBreak(memoSQL)).toUtf8());
        memoSQL->endUndoAction();
        putCaret(memoSQL, caret);
    }
    // Focus goes to the editor even when nothing was trimmed.
    memoSQL->setFocus(Qt::OtherFocusReason);
}

void clearEdit(QsciScintilla *memoSQL)
{
    // QsciScintilla::clear() would also forget the undo history; this stays one undo step.
    sci(memoSQL, Sci::SCI_CLEARALL);
    memoSQL->setFocus(Qt::OtherFocusReason);
}

void installCommentShortcut(QsciScintilla *memoSQL, QAction *actEditorCommenta)
{
    // QScintilla's key codes fold the keypad into the main keys, so this one entry is both keys.
    const int claimed = (Qt::CTRL | Qt::Key_Slash).toCombined();
    // A key bound in the editor's command set would run that command, so Ctrl+/ is taken from any
    // command that has it, as main or alternate key; 0 means no key.
    for (QsciCommand *command : memoSQL->standardCommands()->commands()) {
        if (command->key() == claimed)
            command->setKey(0);
        if (command->alternateKey() == claimed)
            command->setAlternateKey(0);
    }
    actEditorCommenta->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)));
    actEditorCommenta->setShortcutContext(Qt::WindowShortcut);
    new KeypadCommentKey(memoSQL, actEditorCommenta);
}

} // namespace ui
