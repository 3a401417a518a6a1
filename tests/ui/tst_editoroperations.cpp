/*
 * Runs the statement editor's helpers on a real QsciScintilla and checks the text, undo history,
 * caret, focus and comment shortcut they leave behind. Tests of focus and keys build an
 * EditorWindow, show it and wait until it is active, because Qt gives focus and shortcuts only to
 * an active window; the rest work on a bare editor. Slots ending in _data supply rows, and Qt Test
 * runs the slot of the same name once for each. Every test makes its own widgets, so no text or
 * focus carries over.
 */
#include "ui/editoroperations.h"
#include "logic/trimfirst.h"
#include "ui/sqleditor.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// A main window laid out as the program's: the editor above, a stand-in for the result grid below,
// the comment action on the window.
class EditorWindow : public QMainWindow
{
public:
    EditorWindow()
    {
        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);
        memoSQL = new QsciScintilla(central);
        grid = new QLineEdit(central);
        layout->addWidget(memoSQL);
        layout->addWidget(grid);
        setCentralWidget(central);
        ui::configureStatementEditor(memoSQL);
        // The action gets no shortcut here, so a test can give it one through
        // installCommentShortcut or a plain setShortcut and compare the two.
        actEditorCommenta = new QAction(QStringLiteral("Comment"), this);
        addAction(actEditorCommenta);
        connect(actEditorCommenta, &QAction::triggered, this, [this] { ui::toggleLineComments(memoSQL); });
    }

    QsciScintilla *memoSQL;
    QLineEdit *grid;
    QAction *actEditorCommenta;
};

class TestEditorOperations : public QObject
{
    Q_OBJECT

private slots:
    void trimFirstDropsOneCharacterPerLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain, empty and indented lines")
            << QStringList{"abc", "", " x", "y"} << QStringList{"bc", "", "x", ""};
        // The emoji is two UTF-16 units, so dropping a single QChar would leave half a surrogate
        // pair before the x; a character here means a whole code point.
        QTest::newRow("accented, CJK and emoji first characters")
            << QStringList{"èa", "日本", "😀x", "\tz"} << QStringList{"a", "本", "x", "z"};
        QTest::newRow("nothing but empty lines") << QStringList{"", ""} << QStringList{"", ""};
        QTest::newRow("no lines") << QStringList{} << QStringList{};
    }
    void trimFirstDropsOneCharacterPerLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        QCOMPARE(ui::logic::trimFirstCharacter(lines), expected);

        EditorWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus starts in the grid, so the later check proves that trimFirstChar moved it to the
        // editor.
        window.grid->setFocus();
        ui::setEditorLines(window.memoSQL, lines);
        ui::trimFirstChar(window.memoSQL);
        QCOMPARE(ui::editorLines(window.memoSQL), expected);
        QTRY_VERIFY(window.memoSQL->hasFocus());
        // One undo() must restore all the lines, so the trim has to be a single undo step. Rows
        // with only empty lines, or none, are left out because the trim changes nothing there.
        if (lines != expected) {
            window.memoSQL->undo();
            QCOMPARE(ui::editorLines(window.memoSQL), lines);
        }
    }

    void trimFirstKeepsTheCaretOnItsCharacter()
    {
        QsciScintilla editor;
        ui::configureStatementEditor(&editor);
        editor.setText(QStringLiteral("xx\nèabc"));
        // Scintilla positions count bytes of UTF-8: xx, the line feed, è and a make 2 + 1 + 2 + 1
        // = 6. The trim removes one byte for x and two for è, so the caret must end at 3, still
        // before b.
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, ulong(QByteArray("xx\nèa").size())); // before 'b'
        ui::trimFirstChar(&editor);
        QCOMPARE(editor.text(), QStringLiteral("x\nabc"));
        QCOMPARE(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(QByteArray("x\na").size()));
    }

    void clearEditEmptiesTheEditorAndFocusesIt()
    {
        EditorWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.grid->setFocus();
        window.memoSQL->setText(QStringLiteral("select 1\nfrom t"));
        ui::clearEdit(window.memoSQL);
        // A cleared editor yields no lines at all, not a list holding one empty string.
        QVERIFY(ui::editorLines(window.memoSQL).isEmpty());
        QCOMPARE(window.memoSQL->text(), QString());
        QTRY_VERIFY(window.memoSQL->hasFocus());
        // setText empties QScintilla's undo history, so the only step to undo is the clearing
        // itself.
        window.memoSQL->undo();
        QCOMPARE(window.memoSQL->text(), QStringLiteral("select 1\nfrom t"));

        window.memoSQL->clear();
        ui::clearEdit(window.memoSQL);
        QVERIFY(ui::editorLines(window.memoSQL).isEmpty());
    }

    void textSurvivesARoundTrip()
    {
        QsciScintilla editor;
        ui::configureStatementEditor(&editor);
        // The doubled backslash is a real backslash followed by n, which must not turn into a line
        // break; the empty line and the trailing blanks must survive as well.
        const QStringList lines{"SELECT 'it''s', \"Nome\", `x`, [y]", "\tFROM tabella -- città 日本 😀", "",
                                "  WHERE a = 'è\\n'  "};
        ui::setEditorLines(&editor, lines);
        // Loading lines leaves nothing to undo, so undo cannot bring back what the editor held
        // before.
        QVERIFY(!editor.isUndoAvailable());
        QCOMPARE(ui::editorLines(&editor), lines);
        QCOMPARE(editor.text(), lines.join(u'\n'));

        // CR LF line ends stay as they are in text(), while editorLines drops them. The final CR
        // LF opens one more line, hence the empty third entry.
        const QString windowsText = QStringLiteral("a\r\n\tb \"c\" è\r\n");
        editor.setText(windowsText);
        QCOMPARE(editor.text(), windowsText);
        QCOMPARE(ui::editorLines(&editor), QStringList({"a", "\tb \"c\" è", ""}));
    }

    // QScintilla claims Ctrl+/ for itself while it has the focus, and Ctrl + keypad divide arrives as
    // Ctrl+/ with the keypad flag: without taking the key from its key map the action never fires.
    void commentShortcutWorksWithTheFocusInTheEditor_data()
    {
        QTest::addColumn<bool>("install");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("fires");
        QTest::newRow("keypad divide") << true << (Qt::ControlModifier | Qt::KeypadModifier) << true;
        // A lone modifier has the enum type, so it is converted to the flags type the column was
        // declared with; Qt Test needs an exact match.
        QTest::newRow("main keyboard slash") << true << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("keypad divide, editor's key map untouched")
            << false << (Qt::ControlModifier | Qt::KeypadModifier) << false;
    }
    void commentShortcutWorksWithTheFocusInTheEditor()
    {
        QFETCH(bool, install);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, fires);
        EditorWindow window;
        if (install) {
            ui::installCommentShortcut(window.memoSQL, window.actEditorCommenta);
        } else {
            window.actEditorCommenta->setShortcut(
                QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)));
        }
        window.memoSQL->setText(QStringLiteral("select 1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.memoSQL->setFocus();
        QTRY_VERIFY(window.memoSQL->hasFocus());

        QSignalSpy triggered(window.actEditorCommenta, &QAction::triggered);
        QTest::keyClick(window.memoSQL, Qt::Key_Slash, modifiers);
        QCOMPARE(triggered.size(), fires ? 1 : 0);
        QCOMPARE(window.memoSQL->text(), fires ? QStringLiteral("--select 1") : QStringLiteral("select 1"));
    }

    // On X11 Qt's shortcut map never matches Ctrl + keypad divide, and the press reaches the editor
    // itself. Synthetic events do go through the shortcut map, so the action's shortcut is taken
    // away here to leave the editor in the same place as under X11.
    void keyPressReachingTheEditorCommentsOnlyForKeypadDivide_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keypad divide") << (Qt::ControlModifier | Qt::KeypadModifier) << QStringLiteral("--select 1");
        QTest::newRow("main keyboard slash") << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("select 1");
        // The modifiers must match exactly: an added Shift makes it another key.
        QTest::newRow("keypad divide with shift")
            << (Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier) << QStringLiteral("select 1");
    }
    void keyPressReachingTheEditorCommentsOnlyForKeypadDivide()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, expected);
        EditorWindow window;
        ui::installCommentShortcut(window.memoSQL, window.actEditorCommenta);
        // Cleared after the install, so that only what the install did to the editor can answer
        // the key.
        window.actEditorCommenta->setShortcut(QKeySequence());
        window.memoSQL->setText(QStringLiteral("select 1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.memoSQL->setFocus();
        QTRY_VERIFY(window.memoSQL->hasFocus());

        QTest::keyClick(window.memoSQL, Qt::Key_Slash, modifiers);
        QCOMPARE(window.memoSQL->text(), expected);
    }

    void commentShortcutWithTheFocusInTheGridChangesNothing()
    {
        EditorWindow window;
        ui::installCommentShortcut(window.memoSQL, window.actEditorCommenta);
        window.memoSQL->setText(QStringLiteral("select 1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.grid->setFocus();
        QTRY_VERIFY(window.grid->hasFocus());

        QSignalSpy triggered(window.actEditorCommenta, &QAction::triggered);
        QTest::keyClick(window.grid, Qt::Key_Slash, Qt::ControlModifier | Qt::KeypadModifier);
        // The shortcut still fires window-wide and the window's lambda calls toggleLineComments,
        // so that function itself has to leave the text alone while the editor lacks the focus.
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(window.memoSQL->text(), QStringLiteral("select 1"));
    }
};

QTEST_MAIN(TestEditorOperations)
#include "tst_editoroperations.moc"
