/*
 * Works out caret targets and widths on one line of text. The column functions walk the line from
 * column 0 through advance, because a tab's width depends on the column where it starts;
 * enhancedEndOffset counts bytes instead.
 */
#include "logic/typingrules.h"

namespace ui::logic {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

int advance(int column, QChar c, int tabWidth)
{
    // With tabWidth 4, a tab at column 5 moves to (5 / 4 + 1) * 4 = 8. A tabWidth of 0 skips the
    // division, and the tab then counts as one column.
    if (c == u'\t' && tabWidth > 0)
        return (column / tabWidth + 1) * tabWidth;
    // The second half of a surrogate pair takes no column of its own.
    return c.isLowSurrogate() ? column : column + 1;
}

} // namespace

qsizetype enhancedEndOffset(QByteArrayView line, qsizetype caret)
{
    qsizetype textEnd = line.size();
    while (textEnd > 0 && (line[textEnd - 1] == ' ' || line[textEnd - 1] == '\t'))
        --textEnd;
    if (textEnd == 0 || caret == textEnd)
        return line.size();
    return textEnd;
}

int nextWordStartColumn(const QString &line, int column, int tabWidth)
{
    qsizetype i = 0;
    int at = 0;
    while (i < line.size() && at < column)
        at = advance(at, line.at(i++), tabWidth);
    if (i >= line.size())
        return -1;
    // A column inside a word or at its start skips the rest of that word, so the result is where a
    // later one begins.
    while (i < line.size() && !isBlank(line.at(i)))
        at = advance(at, line.at(i++), tabWidth);
    while (i < line.size() && isBlank(line.at(i)))
        at = advance(at, line.at(i++), tabWidth);
    return i < line.size() ? at : -1;
}

int displayWidth(const QString &line, int tabWidth)
{
    int at = 0;
    for (QChar c : line)
        at = advance(at, c, tabWidth);
    return at;
}

} // namespace ui::logic
