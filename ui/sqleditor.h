#pragma once

#include "logic/sqldialect.h"

#include <QFont>
#include <QString>

class QsciScintilla;

namespace ui {

class SqlHighlighter;

// Sets up the statement editor: UTF-8 text with LF line breaks, the fixed-pitch font, the caret
// line, the line-number gutter, the right-edge marker, tabs and typing behaviour, and the SQL
// highlighter "SynSQLSyn1" in standard SQL. Call once, right after creating the editor.
void configureStatementEditor(QsciScintilla *memoSQL);

// Courier New at 10 points where it is installed; otherwise the platform's fixed-pitch font at
// 10 points (on Debian fontconfig's "monospace", DejaVu Sans Mono or Noto Sans Mono).
QFont statementEditorFont();

// The highlighter configureStatementEditor installed, or null.
SqlHighlighter *statementHighlighter(const QsciScintilla *memoSQL);

void setEditorDialect(QsciScintilla *memoSQL, SqlDialect dialect);
SqlDialect editorDialect(const QsciScintilla *memoSQL);

// What the editor holds at the very first start: a query that runs on any SQLite database, even
// an empty one.
QString defaultStatementText();

} // namespace ui
