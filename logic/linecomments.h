#pragma once

#include <QString>
#include <QStringList>

namespace ui::logic {

// The mark that makes a line a comment; toggling tests for it, removes it and adds it.
inline const QString LineCommentMark = QStringLiteral("--");

// What the comment toggle needs from an editor. Lines are numbered from 1 and carry no line
// terminator. Offsets and lengths count UTF-16 code units over the whole text, one per line break,
// whatever the control underneath counts in.
class LineEditor
{
public:
    virtual ~LineEditor() = default;

    virtual bool applicationTerminating() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool hasFocus() const = 0;

    virtual int caretLine() const = 0;
    // Lines of the selection's first and last character positions; with no selection both are the
    // caret's line. A selection ending at the very start of a line ends on that line.
    virtual int blockBeginLine() const = 0;
    virtual int blockEndLine() const = 0;

    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    // Anchors the selection at start and puts the caret length code units after it.
    virtual void setSelection(int start, int length) = 0;

    virtual QString line(int number) const = 0;
    // Replaces the lines from 'first' on, one line each, in a single edit. A caret without a
    // selection keeps its line and column, or stops at its line's end when the line got shorter.
    virtual void replaceLines(int first, const QStringList &lines) = 0;
};

// True when the line, without blanks and control characters at both ends, starts with the mark.
bool isCommentedLine(const QString &line);

// The line with its first mark taken out (indentation and what follows the mark stay), or with the
// mark put in front when it is not commented.
QString toggledLine(const QString &line);

// Comments or uncomments the caret's line, or every line the selection touches from its last line
// up to its first, keeping the selection's start and changing its length by the mark's length for
// every line toggled (never below 0). Does nothing unless the editor is visible, has the focus and
// the application is not shutting down. The lines change in one edit, whatever their number.
void ToggleLineComments(LineEditor &editor);

} // namespace ui::logic
