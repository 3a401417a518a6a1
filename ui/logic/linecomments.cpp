/*
 * Adds or removes a line-comment mark on the caret's line, or on each line of the selected block.
 * Every line is judged by itself, so a mixed block has its marks swapped, not made uniform.
 * ToggleLineComments picks the lines, toggledLine works out the new text, and toggleOneLine writes
 * it and corrects the selection.
 */
#include "ui/logic/linecomments.h"

#include <algorithm>

namespace ui::logic {

namespace {

// Blanks and control characters alike: every code unit up to the space.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView trimmedView(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text.at(first)))
        ++first;
    while (last > first && isTrimmed(text.at(last - 1)))
        --last;
    return QStringView(text).mid(first, last - first);
}

void toggleOneLine(LineEditor &editor, int number)
{
    const QString text = editor.line(number);
    const bool commented = isCommentedLine(text);
    // Read before setLine changes the text. With a two-character mark, a selection of 10 becomes
    // 12 when the mark is added and 8 when it is removed, never below 0.
    const int start = editor.selStart();
    const int length = editor.selLength();
    const bool selected = length > 0;
    const int markLength = int(LineCommentMark.size());

    editor.setLine(number, toggledLine(text));
    if (selected)
        editor.setSelection(start, std::max(commented ? length - markLength : length + markLength, 0));
}

} // namespace

bool isCommentedLine(const QString &line)
{
    return trimmedView(line).startsWith(LineCommentMark, Qt::CaseInsensitive);
}

QString toggledLine(const QString &line)
{
    if (!isCommentedLine(line))
        return LineCommentMark + line;
    // Blanks before the mark are kept.
    const qsizetype at = line.indexOf(LineCommentMark);
    return line.left(at) + line.mid(at + LineCommentMark.size());
}

void ToggleLineComments(LineEditor &editor)
{
    if (editor.applicationTerminating() || !editor.isVisible() || !editor.hasFocus())
        return;
    if (editor.selLength() == 0) {
        toggleOneLine(editor, editor.caretLine());
        return;
    }
    // Both bounds are taken before the first toggle, which may alter the selection.
    const int first = editor.blockBeginLine();
    for (int number = editor.blockEndLine(); number >= first; --number)
        toggleOneLine(editor, number);
}

} // namespace ui::logic
