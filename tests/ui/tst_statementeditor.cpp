/*
 * Drives a live QsciScintilla widget set up by ui::configureStatementEditor with key presses and
 * raw Scintilla messages, and compares its settings, styles, text and caret with fixed values.
 * QtTest runs init before a test slot and cleanup after it, so a slot starts with a new, focused,
 * empty editor and inherits no text, dialect or selection. The helpers sci, styleAt and caret read
 * the widget's state, turning Scintilla's byte positions into the character positions the tests
 * are written in. The last slot leaves the widget alone and runs the default statement through the
 * dal classes on a temporary SQLite file.
 */
#include "ui/editoroperations.h"
#include "ui/sqleditor.h"
#include "ui/sqlhighlighter.h"
#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using Sci = QsciScintillaBase;
using Style = ui::logic::SqlStyle;

namespace {

long sci(const QsciScintilla &editor, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    // The typed parameters pick the plain numeric overload of SendScintilla. A literal 0 passed
    // straight to it could also match an overload taking a pointer.
    return editor.SendScintilla(message, wParam, lParam);
}

// Scintilla addresses text by UTF-8 byte, so the text before the needle is encoded and its bytes
// counted. In "select 'è' -- nota" the comment starts at character 11 but at byte 12, because è
// takes two bytes. The first occurrence counts, and the needle must be present: left(-1) returns
// the whole text, which would read the style at its end.
int styleAt(const QsciScintilla &editor, const QString &text, const QString &needle)
{
    return int(sci(editor, Sci::SCI_GETSTYLEAT, ulong(text.left(text.indexOf(needle)).toUtf8().size())));
}

// The caret's line and its column in characters.
QPair<int, int> caret(const QsciScintilla &editor)
{
    const long position = sci(editor, Sci::SCI_GETCURRENTPOS);
    const long line = sci(editor, Sci::SCI_LINEFROMPOSITION, position);
    // Code units are counted from the line's start, which gives the same index a QString would.
    // After "  abè" the column is 5, although 6 bytes precede the caret.
    return {int(line), int(sci(editor, Sci::SCI_COUNTCODEUNITS, sci(editor, Sci::SCI_POSITIONFROMLINE, line), position))};
}

} // namespace

class TestStatementEditor : public QObject
{
    Q_OBJECT

    QsciScintilla *m_editor = nullptr;

private slots:
    void init()
    {
        m_editor = new QsciScintilla;
        m_editor->setObjectName(QStringLiteral("memoSQL"));
        ui::configureStatementEditor(m_editor);
        m_editor->resize(600, 300);
        m_editor->show();
        // Activation and focus arrive through the event loop, so both are waited for. The Tab test
        // needs the focus here already, since it checks that the key does not take it away.
        QVERIFY(QTest::qWaitForWindowActive(m_editor));
        m_editor->setFocus();
        QTRY_VERIFY(m_editor->hasFocus());
    }
    void cleanup()
    {
        delete m_editor;
        m_editor = nullptr;
    }

    void isConfiguredAsTheStatementEditor()
    {
        const QsciScintilla &editor = *m_editor;
        const QFontMetricsF metrics(ui::statementEditorFont());
        // Equal widths for the narrowest and the widest letters show a fixed-pitch font without
        // tying the test to a family name.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
        QCOMPARE(ui::statementEditorFont().pointSize(), 10);
        QCOMPARE(editor.frameShape(), QFrame::NoFrame);
        QVERIFY(editor.isUtf8());
        QCOMPARE(editor.eolMode(), QsciScintilla::EolUnix);
        QVERIFY(sci(editor, Sci::SCI_GETCARETLINEVISIBLE));
        QCOMPARE(editor.folding(), QsciScintilla::NoFoldStyle);
        QCOMPARE(editor.marginType(0), QsciScintilla::NumberMargin);
        QCOMPARE(editor.edgeMode(), QsciScintilla::EdgeLine);
        QCOMPARE(editor.edgeColumn(), 160);
        QCOMPARE(editor.tabWidth(), 2);
        QVERIFY(!editor.indentationsUseTabs());
        QVERIFY(editor.autoIndent());
        QVERIFY(editor.backspaceUnindents());
        QVERIFY(editor.tabIndents());
        QCOMPARE(editor.lexer()->objectName(), QStringLiteral("SynSQLSyn1"));
        QCOMPARE(ui::editorDialect(&editor), ui::SqlDialect::sqlStandard);
    }

    void caretLineUsesTheToolTipBackground()
    {
        const QColor tip = m_editor->palette().color(QPalette::ToolTipBase);
        // Scintilla keeps colours with blue in the high byte. A tip colour of red 255, green 255,
        // blue 220 becomes 255 + 65280 + 14417920 = 14483455.
        const long bgr = tip.red() | (tip.green() << 8) | (tip.blue() << 16);
        QCOMPARE(sci(*m_editor, Sci::SCI_GETCARETLINEBACK), bgr);
    }

    void gutterHoldsTwoDigitsAndGrowsWithTheLineCount()
    {
        // A text without a newline is already one line, so a count of n lines takes n - 1
        // newlines.
        const auto widthFor = [this](int lines) {
            m_editor->setText(QString(lines - 1, u'\n'));
            return m_editor->marginWidth(0);
        };
        const int one = widthFor(1);
        // Two digits are reserved from the start: 1 and 99 lines share a width, and 100 is the
        // first count to widen the margin.
        QCOMPARE(widthFor(99), one);
        const int hundred = widthFor(100);
        QVERIFY(hundred > one);
        QVERIFY(widthFor(12345) > hundred);
        // Going back to few lines must shrink the margin again, not just stop it from growing.
        QCOMPARE(widthFor(5), one);
    }

    // Colours as stored values with red in the low byte, the form the editor keeps them in.
    void highlighterColoursCommentsNumbersAndStrings()
    {
        // 25088 is 98 * 256, so red 0, green 98, blue 0. In the same way 5637379 is red 3, green
        // 5, blue 86, and 6948375 is red 23, green 6, blue 106.
        QCOMPARE(sci(*m_editor, Sci::SCI_STYLEGETFORE, int(Style::Comment)), 25088L);
        QCOMPARE(sci(*m_editor, Sci::SCI_STYLEGETFORE, int(Style::Number)), 5637379L);
        QCOMPARE(sci(*m_editor, Sci::SCI_STYLEGETFORE, int(Style::String)), 6948375L);

        // The two-byte è stands before the comment and the number, so their checks would read the
        // wrong byte if styleAt counted characters.
        const QString text = QStringLiteral("select 'è' -- nota\nfrom t where n = 42");
        m_editor->setText(text);
        // Styles are computed while the view paints. Without this repaint the queries below could
        // read bytes not styled yet.
        m_editor->viewport()->repaint();
        QCOMPARE(styleAt(*m_editor, text, "select"), int(Style::Keyword));
        QCOMPARE(styleAt(*m_editor, text, "'è'"), int(Style::String));
        QCOMPARE(styleAt(*m_editor, text, "-- nota"), int(Style::Comment));
        QCOMPARE(styleAt(*m_editor, text, "42"), int(Style::Number));
    }

    // The connection sets the dialect after the text is styled; the view restyles as it repaints.
    void switchingTheDialectRestylesTheText()
    {
        // One text holds brackets, backquotes and limit, so the three dialects can be told apart
        // on it without setting it again.
        const QString text = QStringLiteral("select [x], `y` from t limit 1");
        m_editor->setText(text);
        m_editor->viewport()->repaint();
        QCOMPARE(styleAt(*m_editor, text, "[x]"), int(Style::Operator));
        QCOMPARE(styleAt(*m_editor, text, "limit"), int(Style::Default));

        ui::setEditorDialect(m_editor, ui::SqlDialect::sqlMSSQL2K);
        QCOMPARE(ui::editorDialect(m_editor), ui::SqlDialect::sqlMSSQL2K);
        m_editor->viewport()->repaint();
        QCOMPARE(styleAt(*m_editor, text, "[x]"), int(Style::QuotedIdentifier));

        ui::setEditorDialect(m_editor, ui::SqlDialect::sqlMySQL);
        m_editor->viewport()->repaint();
        QCOMPARE(styleAt(*m_editor, text, "[x]"), int(Style::Operator));
        QCOMPARE(styleAt(*m_editor, text, "`y`"), int(Style::QuotedIdentifier));
        QCOMPARE(styleAt(*m_editor, text, "limit"), int(Style::Keyword));

        // Going back to the standard dialect shows that the MySQL keywords do not linger.
        ui::setEditorDialect(m_editor, ui::SqlDialect::sqlStandard);
        m_editor->viewport()->repaint();
        QCOMPARE(styleAt(*m_editor, text, "limit"), int(Style::Default));
    }

    void tabStaysInTheEditorAndTypesSpaces()
    {
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QVERIFY(m_editor->hasFocus());
        QCOMPARE(m_editor->text(), QStringLiteral("  "));
    }

    void tabMovesUnderTheNextWordOfTheLineAbove()
    {
        m_editor->setText(QStringLiteral("select  name,  x\n"));
        m_editor->setCursorPosition(1, 0);
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(caret(*m_editor), qMakePair(1, 8));
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(caret(*m_editor), qMakePair(1, 15));
        // Past the last word of the line above: an ordinary tab stop.
        QTest::keyClick(m_editor, Qt::Key_Tab);
        // From column 15 the next multiple of the tab width, 2, is 16.
        QCOMPARE(caret(*m_editor), qMakePair(1, 16));
        QCOMPARE(m_editor->text(), QStringLiteral("select  name,  x\n") + QString(16, u' '));
    }

    void tabAndShiftTabIndentASelectedBlock()
    {
        m_editor->setText(QStringLiteral("a\nb\n"));
        m_editor->setSelection(0, 0, 2, 0);
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->text(), QStringLiteral("  a\n  b\n"));
        // Qt reports Shift+Tab as the key Backtab, so that is the code to send.
        QTest::keyClick(m_editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m_editor->text(), QStringLiteral("a\nb\n"));
    }

    void endGoesToTheLastNonBlankThenToTheLineEnd()
    {
        // The last non-blank character ends at column 5 and the three trailing blanks reach column
        // 8. End therefore goes 5, 8 and then back to 5.
        m_editor->setText(QStringLiteral("  abè   \nx"));
        m_editor->setCursorPosition(0, 0);
        QTest::keyClick(m_editor, Qt::Key_End);
        QCOMPARE(caret(*m_editor), qMakePair(0, 5));
        QTest::keyClick(m_editor, Qt::Key_End);
        QCOMPARE(caret(*m_editor), qMakePair(0, 8));
        QTest::keyClick(m_editor, Qt::Key_End);
        QCOMPARE(caret(*m_editor), qMakePair(0, 5));
        m_editor->setCursorPosition(0, 0);
        QTest::keyClick(m_editor, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(m_editor->selectedText(), QStringLiteral("  abè"));
    }

    void newLinesKeepTheIndentationAndBackspaceUnindents()
    {
        m_editor->setText(QStringLiteral("    abc"));
        m_editor->setCursorPosition(0, 7);
        QTest::keyClick(m_editor, Qt::Key_Return);
        QCOMPARE(m_editor->text(), QStringLiteral("    abc\n    "));
        // Backspace inside the leading blanks removes one indentation step, so four spaces become
        // two and not three.
        QTest::keyClick(m_editor, Qt::Key_Backspace);
        QCOMPARE(m_editor->text(), QStringLiteral("    abc\n  "));
    }

    void oneUndoTakesBackARunOfTyping()
    {
        m_editor->setText(QStringLiteral("x"));
        m_editor->setCursorPosition(0, 1);
        // The run starts with a blank on purpose: the space and the three letters must still come
        // back in a single undo.
        QTest::keyClicks(m_editor, QStringLiteral(" abc"));
        QCOMPARE(m_editor->text(), QStringLiteral("x abc"));
        m_editor->undo();
        QCOMPARE(m_editor->text(), QStringLiteral("x"));
    }

    void caretMayStandPastTheEndOfALine()
    {
        m_editor->setText(QStringLiteral("ab\ncdef"));
        m_editor->setCursorPosition(0, 2);
        QTest::keyClick(m_editor, Qt::Key_Right);
        QCOMPARE(caret(*m_editor), qMakePair(0, 2));
        // The text position stays at the line's end, so caret() cannot tell the move. The extra
        // column shows up as virtual space of the selection.
        QCOMPARE(sci(*m_editor, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0), 1L);
    }

    void draggingTheScrollBarShowsTheTopLine()
    {
        m_editor->setText(QString(500, u'\n'));
        QScrollBar *bar = m_editor->verticalScrollBar();
        emit bar->sliderMoved(41);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("42"));
    }

    void defaultStatementRunsOnAnEmptySqliteDatabase()
    {
        const QString text = ui::defaultStatementText();
        QVERIFY(text.startsWith(QStringLiteral("SELECT")));
        // Declared before the connection and the query, so it is destroyed after them: the
        // directory is removed once both are gone.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        dal::Connection db;
        db.setDriverId(QStringLiteral("SQLite"));
        db.params().add(QStringLiteral("Database"), dir.filePath(QStringLiteral("first-start.sdb")));
        dal::Query query;
        query.setConnection(&db);
        try {
            db.setConnected(true);
            query.setSql({text});
            query.open();
            QVERIFY(query.isActive());
            query.fetchAll();
            QCOMPARE(query.recordCount(), 0);
            query.close();
            query.setSql({QStringLiteral("CREATE TABLE clienti (id INTEGER)")});
            query.execSQL();
            query.setSql({text});
            query.open();
            query.fetchAll();
            // The same statement gave no rows on the new database; one table later it gives one
            // row, with the table's name in field 1.
            QCOMPARE(query.recordCount(), 1);
            query.first();
            QCOMPARE(query.fieldText(1), QStringLiteral("clienti"));
        } catch (const dal::DbError &error) {
            QFAIL(qPrintable(error.message()));
        }
    }
};

// Widgets need the QApplication this creates. The .moc include below is required because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestStatementEditor)
#include "tst_statementeditor.moc"
