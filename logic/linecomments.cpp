#include "logic/linecomments.h"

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

} // namespace

bool isCommentedLine(const QString &line)
{
    return trimmedView(line).startsWith(LineCommentMark, Qt::CaseInsensitive);
}

QString toggledLine(const QString &line)
{
    if (!isCommentedLine(line))
        return LineCommentMark + line;
    const qsizetype at = line.indexOf(LineCommentMark);
    return line.left(at) + line.mid(at + LineCommentMark.size());
}

void ToggleLineComments(LineEditor &editor)
{
    if (editor.applicationTerminating() || !editor.isVisible() || !editor.hasFocus())
        return;
    const int start = editor.selStart();
    int length = editor.selLength();
    if (length == 0) {
        const int number = editor.caretLine();
        editor.replaceLines(number, {toggledLine(editor.line(number))});
        return;
    }

    // Line by line from the last up, the length read for each line is the one restored after the
    // line below it, grown or shrunk by the mark. Once it reaches 0 there is no selection left to
    // restore, and the caret stays on the line and column where the last restore put it.
    const int first = editor.blockBeginLine();
    const int last = editor.blockEndLine();
    const int markLength = int(LineCommentMark.size());
    QStringList lines;
    lines.resize(last - first + 1);
    int emptiedAt = 0;
    for (int number = last; number >= first; --number) {
        const QString text = editor.line(number);
        lines[number - first] = toggledLine(text);
        if (length > 0) {
            length = std::max(isCommentedLine(text) ? length - markLength : length + markLength, 0);
            if (length == 0)
                emptiedAt = number;
        }
    }
    if (emptiedAt > first) {
        // Placed before the lines above change, the caret keeps its line and column through them.
        editor.setSelection(start, 0);
        editor.replaceLines(first, lines);
    } else {
        editor.replaceLines(first, lines);
        editor.setSelection(start, length);
    }
}

} // namespace ui::logic
