/*
 * Colours SQL text for QScintilla by running a tokenizer over whole lines and storing each line's
 * end state in the editor. When the view needs styling, styleText picks up the state of the line
 * above and carries it down through the requested lines. Fonts and colours are set apart from
 * that, one per style, and can change without tokenizing again. A dialect change does alter the
 * tokens, so it marks the text unstyled.
 */
#include "ui/sqlhighlighter.h"

#include "ui/scintillacalls.h"
#include "ui/themecolours.h"

#include <Qsci/qsciscintilla.h>

namespace ui {

using Sci = QsciScintillaBase;

SqlHighlighter::SqlHighlighter(QObject *parent)
    : QsciLexerCustom(parent)
{
}

void SqlHighlighter::setDialect(SqlDialect dialect)
{
    // Setting the same dialect again costs no restyling.
    if (dialect == m_tokenizer.dialect())
        return;
    m_tokenizer.setDialect(dialect);
    // Before the highlighter is attached to an editor only the tokenizer changes, and the first
    // styling uses the new dialect.
    if (QsciScintilla *ed = editor()) {
        // Marks everything unstyled; painting asks for what it shows.
        sci(ed, Sci::SCI_STARTSTYLING, 0, 0);
        ed->viewport()->update();
    }
}

void SqlHighlighter::setEditorFont(const QFont &font)
{
    // Must come first: defaultFont(style) starts from this font and adds bold or italic to it.
    setDefaultFont(font);
    for (int style = 0; style < logic::SqlStyleCount; ++style)
        setFont(defaultFont(style), style);
}

void SqlHighlighter::applyPalette(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = isDarkPalette(palette);
    setDefaultPaper(base);
    // Style -1 stands for all styles, so the paper is the same behind every token.
    setPaper(base, -1);
    setDefaultColor(text);
    for (int style = 0; style < logic::SqlStyleCount; ++style) {
        QColor colour = text;
        // A dark base gets lighter colours of its own, a light one those of defaultColor. Default
        // and Operator keep the palette's text colour.
        switch (Style(style)) {
        case Style::Comment:
            colour = dark ? QColor(0x8F, 0xC9, 0x8F) : defaultColor(style);
            break;
        case Style::Number:
            colour = dark ? QColor(0xB5, 0xCE, 0xA8) : defaultColor(style);
            break;
        case Style::String:
            colour = dark ? QColor(0xE8, 0xA0, 0x7C) : defaultColor(style);
            break;
        case Style::Keyword:
            colour = dark ? QColor(0x82, 0xB4, 0xFF) : defaultColor(style);
            break;
        case Style::Function:
            colour = dark ? QColor(0xE3, 0x94, 0xC4) : defaultColor(style);
            break;
        case Style::QuotedIdentifier:
            colour = dark ? QColor(0xE0, 0xB4, 0x6E) : defaultColor(style);
            break;
        case Style::Default:
        case Style::Operator:
            break;
        }
        // Even the chosen colours may be too faint on an unusual base, so readableOn shifts them
        // toward the text colour as far as needed.
        setColor(readableOn(colour, base, text), style);
    }
}

const char *SqlHighlighter::language() const
{
    return "SQL";
}

// QScintilla skips styles with an empty description when it installs a lexer, so a new style needs
// a text here to get its font and colour.
QString SqlHighlighter::description(int style) const
{
    switch (Style(style)) {
    case Style::Default:
        return QStringLiteral("Default");
    case Style::Comment:
        return QStringLiteral("Comment");
    case Style::Number:
        return QStringLiteral("Number");
    case Style::String:
        return QStringLiteral("String");
    case Style::Keyword:
        return QStringLiteral("Keyword");
    case Style::Function:
        return QStringLiteral("Function");
    case Style::QuotedIdentifier:
        return QStringLiteral("Quoted identifier");
    case Style::Operator:
        return QStringLiteral("Operator");
    }
    return {};
}

QColor SqlHighlighter::defaultColor(int style) const
{
    switch (Style(style)) {
    case Style::Comment:
        return QColor(0x00, 0x62, 0x00);
    case Style::Number:
        return QColor(0x03, 0x05, 0x56);
    case Style::String:
        return QColor(0x17, 0x06, 0x6A);
    case Style::Keyword:
        return QColor(0x00, 0x00, 0x80);
    case Style::Function:
        return QColor(0x80, 0x00, 0x40);
    case Style::QuotedIdentifier:
        return QColor(0x80, 0x40, 0x00);
    case Style::Default:
    case Style::Operator:
        break;
    }
    // The base class answers with the colour given to setDefaultColor, so plain text and operators
    // follow the palette.
    return QsciLexerCustom::defaultColor(style);
}

QFont SqlHighlighter::defaultFont(int style) const
{
    QFont font = QsciLexerCustom::defaultFont(style);
    if (Style(style) == Style::Keyword)
        font.setBold(true);
    if (Style(style) == Style::Comment)
        font.setItalic(true);
    return font;
}

// The requested range may begin or end inside a line, but the tokenizer needs whole lines, so both
// ends are widened to line bounds. Without an editor there is nothing to style.
void SqlHighlighter::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    const long lineCount = sci(ed, Sci::SCI_GETLINECOUNT);
    const long length = sci(ed, Sci::SCI_GETLENGTH);
    const long firstLine = sci(ed, Sci::SCI_LINEFROMPOSITION, start);
    // end is exclusive: if it falls exactly on a line start, that line is not included. The
    // maximum keeps an empty range from reaching back before start.
    const long lastLine = sci(ed, Sci::SCI_LINEFROMPOSITION, std::max(end - 1, start));
    // A construct left open above continues here through the stored state; the first line starts
    // from 0.
    int state = firstLine > 0 ? int(sci(ed, Sci::SCI_GETLINESTATE, firstLine - 1)) : 0;

    // Sets the position from which the setStyling calls below advance, each by its own length. The
    // lengths therefore have to add up to the whole line, or later styles would shift.
    startStyling(int(sci(ed, Sci::SCI_POSITIONFROMLINE, firstLine)));
    for (long line = firstLine; line <= lastLine; ++line) {
        const long from = sci(ed, Sci::SCI_POSITIONFROMLINE, line);
        // Excludes the line break. For "SELECT" and an LF at the top of the text, from is 0,
        // contentEnd 6 and next 7. The last line has no successor and ends at the text's length.
        const long contentEnd = sci(ed, Sci::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lineCount ? sci(ed, Sci::SCI_POSITIONFROMLINE, line + 1) : length;

        m_runs.clear();
        // The bytes are read in place, which holds because styling does not change the text.
        state = m_tokenizer.styleLine(byteRange(ed, from, contentEnd), state, m_runs);
        for (const logic::SqlStyleRun &run : std::as_const(m_runs))
            setStyling(run.length, int(run.style));
        // The break takes the style of the state the line ended in, so a construct running on to
        // the next line is coloured without a gap.
        if (next > contentEnd)
            setStyling(int(next - contentEnd), int(logic::SqlTokenizer::styleOfState(state)));
        sci(ed, Sci::SCI_SETLINESTATE, line, state);
    }
}

} // namespace ui
