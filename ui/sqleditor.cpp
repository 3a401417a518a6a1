/*
 * Turns a plain QScintilla editor into the SQL statement editor and gives access to its
 * highlighter's dialect. The setup runs in a fixed order: encoding and font first, then the lexer,
 * then everything visual, since installing the lexer resets styles. Handlers connected along the
 * way keep the gutter wide enough and show the line number during scrolling. The dialect functions
 * find the highlighter through the editor's lexer, so they need no state of their own.
 */
#include "ui/sqleditor.h"

#include "ui/scintillacalls.h"
#include "ui/sqlhighlighter.h"
#include "ui/themecolours.h"
#include "ui/typingkeys.h"

#include <Qsci/qsciscintilla.h>

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

constexpr int kLineNumberMargin = 0;
constexpr int kGutterPadding = 4;
constexpr int kMinimumDigits = 2;

// Measures a row of nines in the line-number style, so the margin's font must be set before. 7
// lines still reserve two digits, 1000 lines take four.
void fitGutterToLineCount(QsciScintilla *editor)
{
    const int digits = std::max(kMinimumDigits, int(QString::number(editor->lines()).size()));
    const QByteArray sample(digits, '9');
    const long textWidth = editor->SendScintilla(Sci::SCI_TEXTWIDTH, uintptr_t(Sci::STYLE_LINENUMBER),
                                                 sample.constData());
    const int width = kGutterPadding + int(textWidth) + kGutterPadding;
    // Line count changes are frequent while typing, but the width changes only with the number of
    // digits.
    if (editor->marginWidth(kLineNumberMargin) != width)
        editor->setMarginWidth(kLineNumberMargin, width);
}

void configureGutter(QsciScintilla *editor, const QFont &font)
{
    const QPalette palette = editor->palette();
    editor->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
    editor->setMarginLineNumbers(kLineNumberMargin, true);
    // Scintilla gives a symbol margin some width by default; only the line numbers are to take up
    // space.
    for (int margin = 1; margin < editor->margins(); ++margin)
        editor->setMarginWidth(margin, 0);
    editor->setMarginsFont(font);
    editor->setMarginsForegroundColor(palette.color(QPalette::Text));
    editor->setMarginsBackgroundColor(palette.color(QPalette::Button));
    fitGutterToLineCount(editor);
    // With the editor as context object, the connection ends together with it.
    QObject::connect(editor, &QsciScintilla::linesChanged, editor, [editor] { fitGutterToLineCount(editor); });
}

void configureTyping(QsciScintilla *editor)
{
    editor->setTabWidth(2);
    editor->setIndentationWidth(0); // follows the tab width
    // The Tab key inserts spaces. The two settings below make Tab and Backspace move by whole
    // indentation steps within a line's leading blanks.
    editor->setIndentationsUseTabs(false);
    editor->setTabIndents(true);
    editor->setBackspaceUnindents(true);
    editor->setAutoIndent(true);
    // The caret may stand past the end of a line, as in rectangular selections.
    sci(editor, Sci::SCI_SETVIRTUALSPACEOPTIONS, Sci::SCVS_RECTANGULARSELECTION | Sci::SCVS_USERACCESSIBLE);
    new TypingKeys(editor);
}

// While the scroll bar's thumb is dragged, a tip shows the line that will be at the top.
void showTopLineWhileScrolling(QsciScintilla *editor)
{
    QScrollBar *bar = editor->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::sliderMoved, editor, [editor, bar](int value) {
        const int line = int(sci(editor, Sci::SCI_DOCLINEFROMVISIBLE, value)) + 1;
        QToolTip::showText(QCursor::pos(), QString::number(line), bar);
    });
    QObject::connect(bar, &QScrollBar::sliderReleased, editor, [] { QToolTip::hideText(); });
}

// Some monospaced fonts (Noto Sans Mono, fontconfig's usual "monospace") do not declare themselves
// fixed-pitch, so the glyphs are measured.
bool hasEvenAdvances(const QFont &font)
{
    // The narrowest and widest letters take equal room only in a fixed-pitch font. The fuzzy
    // comparison allows for rounding in the measured widths.
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiii")),
                         metrics.horizontalAdvance(QStringLiteral("WWWW")));
}

} // namespace

QFont statementEditorFont()
{
    const QString preferred = QStringLiteral("Courier New");
    // families() lists installed fonts only: fontconfig would quietly stand another in for the name.
    QFont font = QFontDatabase::families().contains(preferred, Qt::CaseInsensitive)
                     ? QFont(preferred)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set before the measurement below, so the glyphs are compared at the size that is used.
    font.setPointSize(10);
    // The platform's fixed font can still turn out uneven. The first family that declares itself
    // fixed-pitch replaces it; if there is none, the font stays as it is.
    if (!hasEvenAdvances(font)) {
        const QStringList families = QFontDatabase::families();
        const auto fixed = std::find_if(families.begin(), families.end(),
                                        [](const QString &family) { return QFontDatabase::isFixedPitch(family); });
        if (fixed != families.end())
            font.setFamily(*fixed);
    }
    font.setStyleHint(QFont::TypeWriter);
    // Close to ClearType's natural mode: antialiased, hinted vertically only.
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void configureStatementEditor(QsciScintilla *memoSQL)
{
    // Scintilla then counts positions in UTF-8 bytes, which is what the highlighter's byte ranges
    // and run lengths rely on.
    memoSQL->setUtf8(true);
    // Governs line breaks typed from now on; text that is loaded keeps the breaks it has.
    memoSQL->setEolMode(QsciScintilla::EolUnix);
    memoSQL->setFrameShape(QFrame::NoFrame);
    // Keeps an index of line starts in UTF-16 units, the units QString counts in, so converting
    // between the two need not scan the text.
    sci(memoSQL, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);

    const QFont font = statementEditorFont();
    memoSQL->setFont(font);
    // The editor is the parent and so deletes the highlighter; setLexer takes no ownership. Font
    // and colours go in before setLexer, which passes them on to the editor.
    auto *highlighter = new SqlHighlighter(memoSQL);
    highlighter->setObjectName(QStringLiteral("SynSQLSyn1"));
    highlighter->setEditorFont(font);
    highlighter->applyPalette(memoSQL->palette());
    // Setting a lexer resets the styles, the margins' among them: everything visual comes after.
    memoSQL->setLexer(highlighter);

    memoSQL->setCaretLineVisible(true);
    memoSQL->setFolding(QsciScintilla::NoFoldStyle);
    configureGutter(memoSQL, font);
    memoSQL->setEdgeMode(QsciScintilla::EdgeLine);
    // Only a guide line is drawn at this column; text may run past it.
    memoSQL->setEdgeColumn(160);
    // Comes after configureGutter and setLexer, and sets the caret line, selection and edge
    // colours, which the lexer does not carry.
    applyEditorPalette(memoSQL, memoSQL->palette());
    configureTyping(memoSQL);
    showTopLineWhileScrolling(memoSQL);
}

SqlHighlighter *statementHighlighter(const QsciScintilla *memoSQL)
{
    // Null both when no lexer is set and when it is of another type; the callers below handle
    // that.
    return qobject_cast<SqlHighlighter *>(memoSQL->lexer());
}

void setEditorDialect(QsciScintilla *memoSQL, SqlDialect dialect)
{
    if (SqlHighlighter *highlighter = statementHighlighter(memoSQL))
        highlighter->setDialect(dialect);
}

SqlDialect editorDialect(const QsciScintilla *memoSQL)
{
    const SqlHighlighter *highlighter = statementHighlighter(memoSQL);
    // An editor without the highlighter reports the standard dialect, and setEditorDialect leaves
    // it unchanged.
    return highlighter ? highlighter->dialect() : SqlDialect::sqlStandard;
}

QString defaultStatementText()
{
    return QStringLiteral("SELECT type, name, tbl_name\nFROM sqlite_schema\nORDER BY type, name");
}

} // namespace ui
