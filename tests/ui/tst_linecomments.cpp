/*
 * Tests the toggling of "--" line comments, both as plain logic on a fake editor and through a
 * real QsciScintilla widget. One table of cases feeds both, giving the lines and selection before
 * and after a toggle. The fake is also compared with a slower line-by-line reference on random
 * blocks. Selections are held in UTF-16 units, and the widget tests convert them to and from UTF-8
 * byte positions. The remaining tests cover undo and the states in which a toggle must change
 * nothing.
 */
#include "ui/editoroperations.h"
#include "logic/linecomments.h"
#include "ui/sqleditor.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Lines and selection before and after one toggle; offsets count UTF-16 code units over the lines
// joined by "\n". A length of 0 stands for the caret alone.
struct ToggleCase
{
    QStringList lines;
    int start = 0;
    int length = 0;
    QStringList expected;
    int expectedStart = 0;
    int expectedLength = 0;
};

// Offsets of a list of lines joined by "\n".
int lineStart(const QStringList &lines, int number)
{
    int offset = 0;
    for (int i = 0; i < number - 1; ++i)
        offset += int(lines.at(i).size()) + 1;
    return offset;
}

int lineOf(const QStringList &lines, int offset)
{
    int number = 1;
    while (number < lines.size() && lineStart(lines, number + 1) <= offset)
        ++number;
    return number;
}

// The editor as the toggle sees it, with the caret at the selection's end and a lone caret keeping
// its line and column through a replacement, as the real adapter does.
class FakeLineEditor final : public ui::logic::LineEditor
{
public:
    QStringList lines;
    int start = 0;
    int length = 0;
    // The defaults describe an editor that may be toggled; the refusal test changes one of these
    // three flags per row.
    bool visible = true;
    bool focused = true;
    bool terminating = false;
    int edits = 0;

    bool applicationTerminating() const override { return terminating; }
    bool isVisible() const override { return visible; }
    bool hasFocus() const override { return focused; }
    int caretLine() const override { return lineOf(lines, start + length); }
    int blockBeginLine() const override { return lineOf(lines, start); }
    int blockEndLine() const override { return lineOf(lines, start + length); }
    int selStart() const override { return start; }
    int selLength() const override { return length; }
    void setSelection(int newStart, int newLength) override
    {
        start = newStart;
        length = newLength;
    }
    QString line(int number) const override { return lines.value(number - 1); }
    void replaceLines(int first, const QStringList &replacement) override
    {
        // Line and column must be taken before the text changes, because the same offset can fall
        // elsewhere once a line has grown or shrunk.
        const int caretLine = lineOf(lines, start);
        const int column = start - lineStart(lines, caretLine);
        for (int i = 0; i < replacement.size(); ++i)
            lines[first - 1 + i] = replacement.at(i);
        // With a selection the offsets stay as they were, and adjusting them is left to
        // setSelection. A lone caret is clamped to the new line: at column 4 of "--ab" it ends at
        // column 2 of "ab".
        if (length == 0)
            start = lineStart(lines, caretLine) + std::min(column, int(lines.at(caretLine - 1).size()));
        ++edits;
    }
};

// The toggle as first written, one line at a time: read the selection, replace the line (a lone
// caret keeping its line and column), restore the selection. The one-edit version must match it.
void toggleLineByLine(QStringList &lines, int &start, int &length)
{
    const auto toggleOne = [&](int number) {
        const QString text = lines.at(number - 1);
        const bool commented = ui::logic::isCommentedLine(text);
        const int readStart = start;
        const int readLength = length;
        const int caretLine = lineOf(lines, start);
        const int column = start - lineStart(lines, caretLine);
        lines[number - 1] = ui::logic::toggledLine(text);
        if (readLength > 0) {
            start = readStart;
            length = std::max(commented ? readLength - 2 : readLength + 2, 0);
        } else {
            start = lineStart(lines, caretLine) + std::min(column, int(lines.at(caretLine - 1).size()));
        }
    };
    if (length == 0) {
        toggleOne(lineOf(lines, start));
        return;
    }
    const int first = lineOf(lines, start);
    // Runs from the bottom up, so the line holding the start is changed last. Should the length
    // drop to 0 on the way, the start still resolves to its original line and column. The last
    // line number is worked out once, before the length begins to change.
    for (int number = lineOf(lines, start + length); number >= first; --number)
        toggleOne(number);
}

// The unit count must not split a surrogate pair. In "sèlect 1\n--日本😀\nzz" the first 17 units take
// 24 bytes: è is one unit and two bytes, 日 and 本 are one unit and three bytes each, and the emoji
// is two units and four bytes.
int bytesBefore(const QString &text, int units)
{
    return int(text.left(units).toUtf8().size());
}

// The inverse of bytesBefore; the position must lie on a character boundary, or the cut sequence
// would decode to something else.
int unitsBefore(const QByteArray &bytes, long position)
{
    return int(QString::fromUtf8(bytes.left(position)).size());
}

} // namespace

// Lets QtTest carry the struct as a single table column, and has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ToggleCase)

class TestLineComments : public QObject
{
    Q_OBJECT

private:
    void addCases()
    {
        QTest::addColumn<ToggleCase>("row");
        QTest::newRow("caret on an empty line") << ToggleCase{{""}, 0, 0, {"--"}, 0, 0};
        QTest::newRow("caret on a statement is commented")
            << ToggleCase{{"select 1"}, 0, 0, {"--select 1"}, 0, 0};
        QTest::newRow("and uncommented again") << ToggleCase{{"--select 1"}, 0, 0, {"select 1"}, 0, 0};
        QTest::newRow("indentation and the blank after the mark stay")
            << ToggleCase{{"   -- select 1"}, 0, 0, {"    select 1"}, 0, 0};
        QTest::newRow("only the first mark goes") << ToggleCase{{"---x"}, 0, 0, {"-x"}, 0, 0};
        QTest::newRow("a second mark stays") << ToggleCase{{"-- -- x"}, 0, 0, {" -- x"}, 0, 0};
        QTest::newRow("a mark after text is no comment") << ToggleCase{{"x -- y"}, 0, 0, {"--x -- y"}, 0, 0};
        QTest::newRow("tab and control characters are trimmed before the test")
            << ToggleCase{{"\t\x01--x"}, 0, 0, {"\t\x01x"}, 0, 0};
        QTest::newRow("only the caret's line") << ToggleCase{{"a", "b", "c"}, 2, 0, {"a", "--b", "c"}, 2, 0};
        QTest::newRow("a lone caret keeps its line and column")
            << ToggleCase{{"x", "日本 y"}, 5, 0, {"x", "--日本 y"}, 5, 0};
        QTest::newRow("a lone caret past the shortened line stops at its end")
            << ToggleCase{{"--ab"}, 4, 0, {"ab"}, 2, 0};
        // The selection spans all 7 units; two lines gain a mark and one loses it, so the length
        // becomes 7 + 2 - 2 + 2 = 9.
        QTest::newRow("every line of a mixed block flips")
            << ToggleCase{{"a", "--b", "c"}, 0, 7, {"--a", "b", "--c"}, 0, 9};
        QTest::newRow("a block ending at the start of a line takes that line")
            << ToggleCase{{"l1", "l2", "l3", "l4", "l5"}, 3, 6, {"l1", "--l2", "--l3", "--l4", "l5"}, 3, 12};
        QTest::newRow("two uncommented lines: length 10 becomes 14")
            << ToggleCase{{"abcd", "efghij"}, 0, 10, {"--abcd", "--efghij"}, 0, 14};
        QTest::newRow("two commented lines: length 10 becomes 6")
            << ToggleCase{{"--abcd", "--efgh"}, 1, 10, {"abcd", "efgh"}, 1, 6};
        QTest::newRow("a length never goes below zero")
            << ToggleCase{{"--a", "--b"}, 3, 1, {"a", "b"}, 1, 0};
        QTest::newRow("selection counted in UTF-16 units over accents, CJK and an emoji")
            << ToggleCase{{"sèlect 1", "--日本😀", "zz"}, 1, 16, {"--sèlect 1", "日本😀", "--zz"}, 1, 18};
        QTest::newRow("a selection starting after an emoji")
            << ToggleCase{{"😀a", "😀b"}, 2, 4, {"--😀a", "--😀b"}, 2, 8};
    }

    static void verifyFake(FakeLineEditor &editor, const ToggleCase &row)
    {
        // A failed QCOMPARE returns from this helper only, so the calling test carries on with its
        // next check.
        QCOMPARE(editor.lines, row.expected);
        QCOMPARE(editor.start, row.expectedStart);
        QCOMPARE(editor.length, row.expectedLength);
    }

private slots:
    void togglesLinesAndKeepsTheSelection_data() { addCases(); }
    void togglesLinesAndKeepsTheSelection()
    {
        QFETCH(ToggleCase, row);
        FakeLineEditor editor;
        editor.lines = row.lines;
        editor.start = row.start;
        editor.length = row.length;
        ui::logic::ToggleLineComments(editor);
        verifyFake(editor, row);
        // A whole block must arrive as one replaceLines call, not one per line.
        QCOMPARE(editor.edits, 1);
    }

    void matchesTheLineByLineToggleOnRandomBlocks()
    {
        const QStringList pool{"", "a", "--b", "  -- c", "x -- y", "---z", "\t--q", "è日本😀", "--😀", "-"};
        // The fixed seed produces the same blocks on every run, so a failing round can be
        // repeated.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 5000; ++round) {
            QStringList lines;
            const int count = 1 + int(random.bounded(6));
            for (int i = 0; i < count; ++i)
                lines.append(pool.at(int(random.bounded(pool.size()))));
            const int total = int(lines.join(u'\n').size());
            const int start = int(random.bounded(total + 1));
            // About a third of the rounds use a lone caret. Otherwise the upper bound is
            // exclusive, hence the + 1, which lets the selection reach the end of the text but not
            // pass it.
            const int length = random.bounded(3) == 0 ? 0 : int(random.bounded(total - start + 1));

            FakeLineEditor editor;
            editor.lines = lines;
            editor.start = start;
            editor.length = length;
            ui::logic::ToggleLineComments(editor);

            QStringList expectedLines = lines;
            int expectedStart = start;
            int expectedLength = length;
            toggleLineByLine(expectedLines, expectedStart, expectedLength);
            const QByteArray context = QStringLiteral("lines %1, selection %2+%3")
                                           .arg(lines.join(QStringLiteral(" | ")))
                                           .arg(start)
                                           .arg(length)
                                           .toUtf8();
            QVERIFY2(editor.lines == expectedLines, context);
            QVERIFY2(editor.start == expectedStart && editor.length == expectedLength, context);
        }
    }

    // The same table through QScintilla, whose positions are UTF-8 byte offsets. Positions are set
    // and read back through byte counts worked out here, independently of the adapter.
    void togglesInTheRealEditor_data() { addCases(); }
    void togglesInTheRealEditor()
    {
        QFETCH(ToggleCase, row);
        QsciScintilla editor;
        ui::configureStatementEditor(&editor);
        editor.show();
        // The toggle ignores an editor without focus, so the window must be active and the focus
        // settled before anything is checked.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.setFocus();
        QTRY_VERIFY(editor.hasFocus());

        const QString before = row.lines.join(u'\n');
        editor.setText(before);
        // SCI_SETSEL takes the anchor first and the caret second, which puts the caret at the
        // selection's end as in the fake.
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, ulong(bytesBefore(before, row.start)),
                             long(bytesBefore(before, row.start + row.length)));
        ui::toggleLineComments(&editor);

        const QString after = row.expected.join(u'\n');
        QCOMPARE(editor.text(), after);
        const QByteArray bytes = editor.text().toUtf8();
        const long anchor = editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
        const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        QCOMPARE(unitsBefore(bytes, std::min(anchor, caret)), row.expectedStart);
        // The smaller of anchor and caret gives the start. Comparing the caret alone with the end
        // also proves that the selection was not turned round.
        QCOMPARE(unitsBefore(bytes, caret), row.expectedStart + row.expectedLength);
        QCOMPARE(editor.selectedText(), after.mid(row.expectedStart, row.expectedLength));
    }

    void oneUndoStepTakesBackABlock()
    {
        QsciScintilla editor;
        ui::configureStatementEditor(&editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.setFocus();
        QTRY_VERIFY(editor.hasFocus());
        editor.setText(QStringLiteral("a\n--b\nc"));
        editor.selectAll();
        ui::toggleLineComments(&editor);
        QCOMPARE(editor.text(), QStringLiteral("--a\nb\n--c"));
        // A single undo has to restore all three lines, which holds only if the block was changed
        // as one undo action.
        editor.undo();
        QCOMPARE(editor.text(), QStringLiteral("a\n--b\nc"));
    }

    void doesNothingWhenItMustNot_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("terminating");
        QTest::newRow("editor hidden") << false << true << false;
        QTest::newRow("focus elsewhere") << true << false << false;
        QTest::newRow("application terminating") << true << true << true;
    }
    void doesNothingWhenItMustNot()
    {
        QFETCH(bool, visible);
        QFETCH(bool, focused);
        QFETCH(bool, terminating);
        FakeLineEditor editor;
        editor.lines = {"a", "b"};
        // Covers "a\nb" from end to end, so a toggle that wrongly went ahead would alter both
        // lines and the length.
        editor.length = 3;
        editor.visible = visible;
        editor.focused = focused;
        editor.terminating = terminating;
        ui::logic::ToggleLineComments(editor);
        QCOMPARE(editor.lines, QStringList({"a", "b"}));
        QCOMPARE(editor.length, 3);
    }

    void realEditorWithoutFocusOrHiddenIsLeftAlone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *editor = new QsciScintilla(&window);
        // A second widget that can take the focus, so the editor can lose it while still visible.
        auto *grid = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(grid);
        ui::configureStatementEditor(editor);
        editor->setText(QStringLiteral("select 1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        ui::toggleLineComments(editor);
        QCOMPARE(editor->text(), QStringLiteral("select 1"));

        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        editor->hide();
        ui::toggleLineComments(editor);
        QCOMPARE(editor->text(), QStringLiteral("select 1"));

        // Shown and focused again, the same editor does toggle, which proves that the unchanged
        // text above came from its state and not from a toggle that has no effect here.
        editor->show();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        ui::toggleLineComments(editor);
        QCOMPARE(editor->text(), QStringLiteral("--select 1"));
    }
};

QTEST_MAIN(TestLineComments)
#include "tst_linecomments.moc"
