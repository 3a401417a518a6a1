#pragma once

#include "logic/sqldialect.h"

#include <QByteArrayView>

namespace logic {

// How a dialect reads SQL text where the dialects differ. sqlLexRules gives each dialect's reading;
// a caller may change a rule where it must read the text as a server set up otherwise would (MySQL
// with or without backslash escapes) or as no single dialect does.
struct SqlLexRules
{
    bool nestedComments = false;        // /* a /* b */ c */ is one comment
    bool dashCommentNeedsBlank = false; // "--" opens a comment only before a blank or the end
    bool hashComments = false;          // '#' opens a line comment
    bool crEndsLineComment = true;      // a carriage return ends a line comment, not only a line feed
    bool executableComments = false;    // "/*!" and "/*M!" open code, not a comment
    bool backslashEscapes = false;      // a backslash escapes the next character in '...' and "..."
    bool doubleQuoteStrings = false;    // "..." is a string, not a name
    bool backtickNames = false;         // `name`
    bool bracketNames = false;          // [name]
    bool dollarQuotes = false;          // $tag$...$tag$ strings and $1 parameters
    bool escapeStrings = false;         // E'...' takes backslash escapes
    bool unicodeStrings = false;        // U&'...'
    bool hexNumbers = false;            // 0x1F
    bool variableWords = false;         // '@' and '#' begin names (@var, @@ROWCOUNT, #temp)
    bool dollarHashWords = false;       // '$' and '#' begin names
};

SqlLexRules sqlLexRules(SqlDialect dialect);

enum class SqlTokenKind : unsigned char {
    Space,          // blanks and control characters
    LineComment,    // up to, not including, the line break
    BlockComment,
    ExecutableMark, // "/*!" or "/*M!" when the rules read them as code
    String,         // with its quotes and any prefix (N'', E'', X'', U&'', $tag$)
    QuotedName,     // with its quotes
    Number,
    Word,           // a key word or a name
    Parameter,      // $1
    Operator,       // one character of punctuation, ';' and '?' among them
    Other,          // any other byte
};

struct SqlToken
{
    SqlTokenKind kind = SqlTokenKind::Space;
    qsizetype start = 0;
    qsizetype length = 0;
    bool closed = true; // false: a comment, string or quoted name still open where the text ends
};

// A comment, string or quoted name left open at the end of a text: where a line-by-line reader
// starts its next line. The tag of a dollar quote is a view the caller keeps alive.
struct SqlOpen
{
    enum Kind : unsigned char { None, Comment, String, Name, Dollar };
    Kind kind = None;
    char close = 0;         // the closing quote character of a String or Name
    bool backslash = false; // a String or Name where a backslash escapes
    int depth = 0;          // nesting of a Comment
    QByteArrayView tag;     // a Dollar's tag, without its '$' marks
    friend bool operator==(const SqlOpen &a, const SqlOpen &b)
    {
        return a.kind == b.kind && a.close == b.close && a.backslash == b.backslash && a.depth == b.depth
               && a.tag == b.tag;
    }
};

// The one reading of SQL text the program has: the editor's colours, the statement checks of the data
// layer and its placeholder numbering all take their tokens from here, so that what one sees as a
// string or a comment, the others do too. Works on UTF-8 bytes: every character with meaning in SQL
// syntax is ASCII, so a byte of a multi-byte character never starts or ends a token, and such bytes
// read as letters.
//
// Tokens cover every byte of the text, in order. A text may begin inside a construct an earlier text
// left open (the editor's previous line).
class SqlLexer
{
public:
    SqlLexer(QByteArrayView text, const SqlLexRules &rules, const SqlOpen &open = {});

    // The next token, or false at the end of the text.
    bool next(SqlToken &token);
    // What is open after the last token read.
    const SqlOpen &open() const { return m_open; }

    QByteArrayView text() const { return m_text; }
    QByteArrayView textOf(const SqlToken &token) const { return m_text.sliced(token.start, token.length); }

private:
    uchar at(qsizetype k) const { return k < m_text.size() ? uchar(m_text[k]) : 0; }
    qsizetype continueOpen(qsizetype from);
    qsizetype openAndScan(qsizetype start, qsizetype markLength, const SqlOpen &open);
    qsizetype lineCommentEnd(qsizetype from) const;
    qsizetype dollarTagLength(qsizetype from) const;
    qsizetype numberEnd(qsizetype from) const;
    bool opensLineComment(qsizetype i) const;
    bool startsWord(uchar c) const;
    bool continuesWord(uchar c) const;
    bool scanQuoteOrName(qsizetype start, SqlToken &token);
    bool scanWord(qsizetype start, SqlToken &token);

    QByteArrayView m_text;
    SqlLexRules m_rules;
    SqlOpen m_open;
    qsizetype m_pos = 0;
};

// The first word of the text past blanks and comments; empty when something else comes first.
QByteArrayView firstSqlWord(QByteArrayView text, const SqlLexRules &rules);

// True for a byte a name is made of in every dialect: ASCII letters and digits, '_', and any byte of
// a multi-byte character.
bool isSqlNameByte(uchar c);

} // namespace logic
