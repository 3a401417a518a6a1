#include "ui/editoroperations.h"
#include "ui/logic/linecomments.h"
#include "ui/sqleditor.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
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

// The editor as the toggle sees it, with the caret at the selection's end and a line replacement
// keeping a lone caret's line and column, as the real adapter does.
class FakeLineEditor final : public ui::logic::LineEditor
{
public:
    QStringList lines;
    int start = 0;
    int length = 0;
    bool visible = true;
    bool focused = true;
    bool terminating = false;

    bool applicationTerminating() const override { return terminating; }
    bool isVisible() const override { return visible; }
    bool hasFocus() const override { return focused; }
    int caretLine() const override { return lineOf(start + length); }
    int blockBeginLine() const override { return lineOf(start); }
    int blockEndLine() const override { return lineOf(start + length); }
    int selStart() const override { return start; }
    int selLength() const override { return length; }
    void setSelection(int newStart, int newLength) override
    {
        start = newStart;
        length = newLength;
    }
    QString line(int number) const override { return lines.value(number - 1); }
    void setLine(int number, const QString &text) override
    {
        const int caretLine = lineOf(start);
        const int column = start - lineStart(caretLine);
        lines[number - 1] = text;
        if (length == 0 && caretLine == number)
            start = lineStart(caretLine) + std::min(column, int(text.size()));
    }

private:
    int lineStart(int number) const
    {
        int offset = 0;
        for (int i = 0; i < number - 1; ++i)
            offset += int(lines.at(i).size()) + 1;
        return offset;
    }
    int lineOf(int offset) const
    {
        int number = 1;
        while (number < lines.size() && lineStart(number + 1) <= offset)
            ++number;
        return number;
    }
};

int bytesBefore(const QString &text, int units)
{
    return int(text.left(units).toUtf8().size());
}

int unitsBefore(const QByteArray &bytes, long position)
{
    return int(QString::fromUtf8(bytes.left(position)).size());
}

} // namespace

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
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.setFocus();
        QTRY_VERIFY(editor.hasFocus());

        const QString before = row.lines.join(u'\n');
        editor.setText(before);
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, ulong(bytesBefore(before, row.start)),
                             long(bytesBefore(before, row.start + row.length)));
        ui::toggleLineComments(&editor);

        const QString after = row.expected.join(u'\n');
        QCOMPARE(editor.text(), after);
        const QByteArray bytes = editor.text().toUtf8();
        const long anchor = editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
        const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        QCOMPARE(unitsBefore(bytes, std::min(anchor, caret)), row.expectedStart);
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

        editor->show();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        ui::toggleLineComments(editor);
        QCOMPARE(editor->text(), QStringLiteral("--select 1"));
    }
};

QTEST_MAIN(TestLineComments)
#include "tst_linecomments.moc"
