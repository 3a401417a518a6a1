// The editor's line operations on whatever the editor holds. Beyond not crashing:
// - a line that is not commented, toggled twice, gives back the line; a commented one loses exactly
//   its first mark and nothing else;
// - the toggle over a selected block changes only the block's lines, each the way the one-line toggle
//   does, keeps the selection's start and never leaves a negative length; over a block without
//   commented lines, a second toggle gives back the lines and the selection;
// - trim first drops exactly the first character of every line (a surrogate pair whole), nothing else.
#include "fuzz/fuzzinput.h"
#include "logic/linecomments.h"
#include "logic/trimfirst.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using ui::logic::isCommentedLine;
using ui::logic::LineCommentMark;
using ui::logic::toggledLine;

// Lines in memory with the editor's offsets: one unit per line break.
class MemoryEditor final : public ui::logic::LineEditor
{
public:
    QStringList lines;
    int start = 0;
    int length = 0;
    int edits = 0;

    bool applicationTerminating() const override { return false; }
    bool isVisible() const override { return true; }
    bool hasFocus() const override { return true; }
    int caretLine() const override { return lineAt(start + length); }
    int blockBeginLine() const override { return lineAt(start); }
    int blockEndLine() const override { return lineAt(start + length); }
    int selStart() const override { return start; }
    int selLength() const override { return length; }
    void setSelection(int newStart, int newLength) override
    {
        start = newStart;
        length = newLength;
    }
    QString line(int number) const override { return lines.at(number - 1); }
    void replaceLines(int first, const QStringList &replacement) override
    {
        FUZZ_CHECK(first >= 1 && first - 1 + replacement.size() <= lines.size());
        for (qsizetype i = 0; i < replacement.size(); ++i)
            lines[first - 1 + i] = replacement.at(i);
        ++edits;
    }

    int textLength() const
    {
        int total = 0;
        for (const QString &text : lines)
            total += int(text.size()) + 1;
        return total - 1;
    }

private:
    int lineAt(int offset) const
    {
        int lineStart = 0;
        for (int number = 1; number <= lines.size(); ++number) {
            const int next = lineStart + int(lines.at(number - 1).size()) + 1;
            if (offset < next)
                return number;
            lineStart = next;
        }
        return int(lines.size());
    }
};

void checkOneLine(const QString &line)
{
    const QString once = toggledLine(line);
    if (!isCommentedLine(line)) {
        FUZZ_CHECK(once == LineCommentMark + line);
        FUZZ_CHECK(toggledLine(once) == line);
        return;
    }
    const qsizetype at = line.indexOf(LineCommentMark);
    FUZZ_CHECK(at >= 0);
    FUZZ_CHECK(once.size() == line.size() - LineCommentMark.size());
    FUZZ_CHECK(QStringView(once).left(at) == QStringView(line).left(at));
    FUZZ_CHECK(QStringView(once).mid(at) == QStringView(line).mid(at + LineCommentMark.size()));
}

void checkBlock(const QStringList &lines, int start, int length)
{
    MemoryEditor editor;
    editor.lines = lines;
    editor.start = start;
    editor.length = length;
    const int first = editor.blockBeginLine();
    const int last = editor.blockEndLine();
    ui::logic::ToggleLineComments(editor);
    FUZZ_CHECK(editor.edits == 1);
    FUZZ_CHECK(editor.lines.size() == lines.size());
    bool anyCommented = false;
    for (int number = 1; number <= lines.size(); ++number) {
        const QString &before = lines.at(number - 1);
        const bool inBlock = number >= first && number <= last;
        FUZZ_CHECK(editor.lines.at(number - 1) == (inBlock ? toggledLine(before) : before));
        anyCommented = anyCommented || (inBlock && isCommentedLine(before));
    }
    FUZZ_CHECK(editor.length >= 0);
    if (length == 0)
        return;
    FUZZ_CHECK(editor.start == start);
    if (!anyCommented) {
        FUZZ_CHECK(editor.length == length + LineCommentMark.size() * (last - first + 1));
        ui::logic::ToggleLineComments(editor);
        FUZZ_CHECK(editor.lines == lines);
        FUZZ_CHECK(editor.start == start && editor.length == length);
    }
}

void checkTrimFirst(const QStringList &lines)
{
    const QStringList trimmed = ui::logic::trimFirstCharacter(lines);
    FUZZ_CHECK(trimmed.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const bool pair = line.size() > 1 && line.at(0).isHighSurrogate() && line.at(1).isLowSurrogate();
        const qsizetype dropped = line.isEmpty() ? 0 : (pair ? 2 : 1);
        FUZZ_CHECK(trimmed.at(i) == line.mid(dropped));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first two bytes place the selection: where it starts and how far it reaches.
    if (size < 2)
        return 0;
    const QStringList lines = fuzz::editorLines(fuzz::textFrom(QByteArrayView(data + 2, qsizetype(size - 2))));
    for (const QString &line : lines)
        checkOneLine(line);
    checkTrimFirst(lines);

    MemoryEditor sizing;
    sizing.lines = lines;
    const int total = sizing.textLength();
    const int start = data[0] % (total + 1);
    const int length = data[1] % (total - start + 1);
    checkBlock(lines, start, length);
    return 0;
}
