#pragma once

#include "logic/sqldialect.h"
#include "logic/sqltokenizer.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>
#include <QPalette>

namespace ui {

// SQL highlighting for the statement editor in the dialect of the connected database. A lexer of our
// own rather than QScintilla's SQL lexer, which knows neither SQL Server's [bracketed names] nor
// per-database key word lists.
//
// Each line's end state is kept in Scintilla's per-line state, so an edit restyles from its own
// line on, and only as far as the view needs.
class SqlHighlighter final : public QsciLexerCustom
{
    Q_OBJECT
public:
    using Style = logic::SqlStyle;

    explicit SqlHighlighter(QObject *parent = nullptr);

    SqlDialect dialect() const { return m_tokenizer.dialect(); }
    // Restyles the whole text lazily, as the view asks for it.
    void setDialect(SqlDialect dialect);

    // The editor's font for every style, bold for key words.
    void setEditorFont(const QFont &font);
    // Paper and text from palette, and syntax colours meant for its lightness that read on its base
    // at 4.5:1 at least.
    void applyPalette(const QPalette &palette);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

private:
    logic::SqlTokenizer m_tokenizer;
    QList<logic::SqlStyleRun> m_runs;
};

} // namespace ui
