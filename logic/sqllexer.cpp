/*
 * Splits SQL text into tokens, one per call of next(), moving m_pos forward over the bytes.
 * SqlLexRules decides which characters open comments, quotes and names, so one scanner serves the
 * different dialects. A block comment or quote goes through openAndScan, which records it in
 * m_open, and continueOpen, which clears m_open once the closing mark is found. If the text ends
 * first, m_open stays set and the token is flagged as unclosed. A lexer constructed with such a
 * state resumes inside it, so a text can be read piece by piece.
 */
#include "logic/sqllexer.h"

#include <algorithm>

namespace logic {

namespace {

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(uchar c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes from 0x80 up count as letters, so a multi-byte UTF-8 character in a name is not split and
// needs no decoding.
bool isLetter(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isOperator(uchar c)
{
    switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '<': case '>': case '=': case '!':
    case '|': case '&': case '^': case '~': case ',': case ';': case '(': case ')': case '.':
    case ':': case '[': case ']': case '{': case '}': case '?': case '@': case '#':
        return true;
    default:
        return false;
    }
}

SqlTokenKind tokenKindOf(SqlOpen::Kind kind)
{
    switch (kind) {
    case SqlOpen::Comment:
        return SqlTokenKind::BlockComment;
    case SqlOpen::Name:
        return SqlTokenKind::QuotedName;
    // Dollar quotes land here too: they differ from other strings in how they close, not in the
    // token they give.
    default:
        return SqlTokenKind::String;
    }
}

} // namespace

bool isSqlNameByte(uchar c)
{
    return isLetter(c) || isDigit(c);
}

SqlLexRules sqlLexRules(SqlDialect dialect)
{
    // Each case sets only what departs from the defaults of SqlLexRules.
    SqlLexRules rules;
    switch (dialect) {
    case SqlDialect::sqlPostgres:
        rules.nestedComments = true;
        rules.dollarQuotes = true;
        rules.escapeStrings = true;
        rules.unicodeStrings = true;
        break;
    case SqlDialect::sqlMySQL:
        // MariaDB ends a line comment at a line feed only (measured).
        rules.dashCommentNeedsBlank = true;
        rules.hashComments = true;
        rules.crEndsLineComment = false;
        rules.backslashEscapes = true;
        rules.doubleQuoteStrings = true;
        rules.backtickNames = true;
        rules.hexNumbers = true;
        break;
    case SqlDialect::sqlMSSQL2K:
        rules.nestedComments = true;
        rules.bracketNames = true;
        rules.hexNumbers = true;
        rules.variableWords = true;
        break;
    case SqlDialect::sqlStandard:
    case SqlDialect::sqlInterbase6:
        rules.unicodeStrings = true;
        break;
    }
    return rules;
}

SqlLexer::SqlLexer(QByteArrayView text, const SqlLexRules &rules, const SqlOpen &open)
    : m_text(text), m_rules(rules), m_open(open)
{
}

// Scans from 'from' for the end of what m_open holds; returns the index after the closing mark (and
// clears m_open) or the text's length (m_open stays, with its depth updated).
qsizetype SqlLexer::continueOpen(qsizetype from)
{
    const qsizetype n = m_text.size();
    qsizetype i = from;
    switch (m_open.kind) {
    case SqlOpen::Comment:
        while (i < n) {
            if (at(i) == '*' && at(i + 1) == '/') {
                i += 2;
                // With nesting, a comment inside a comment takes the depth from 1 to 2, its end
                // brings it back to 1, and only the next end closes the whole. Without nesting the
                // depth stays 1 and the first end closes it.
                if (--m_open.depth <= 0) {
                    m_open = {};
                    return i;
                }
            } else if (m_rules.nestedComments && at(i) == '/' && at(i + 1) == '*') {
                i += 2;
                ++m_open.depth;
            } else {
                ++i;
            }
        }
        return n;
    case SqlOpen::String:
    case SqlOpen::Name:
        while (i < n) {
            const uchar c = at(i);
            // Tested before the closing character, so an escaped quote does not end the string. A
            // backslash as the last byte takes i past n, which is why the exit below returns n and
            // not i.
            if (m_open.backslash && c == '\\') {
                i += 2;
            } else if (c == uchar(m_open.close)) {
                if (at(i + 1) != c) {
                    m_open = {};
                    return i + 1;
                }
                i += 2; // a doubled closing character stays inside
            } else {
                ++i;
            }
        }
        return n;
    case SqlOpen::Dollar:
        for (; i < n; ++i) {
            if (at(i) != '$')
                continue;
            const QByteArrayView rest = m_text.sliced(i + 1);
            // The size test guards the index after it when the text stops right behind the tag.
            // For the tag "fn" the closing mark is four bytes, the tag's two plus both dollar
            // signs; an empty tag gives two.
            if (rest.startsWith(m_open.tag) && rest.size() > m_open.tag.size() && rest[m_open.tag.size()] == '$') {
                const qsizetype end = i + m_open.tag.size() + 2;
                m_open = {};
                return end;
            }
        }
        return n;
    case SqlOpen::None:
        break;
    }
    return from;
}

qsizetype SqlLexer::openAndScan(qsizetype start, qsizetype markLength, const SqlOpen &open)
{
    m_open = open;
    // Scanning starts behind the whole opening mark, so the star of a comment's opening can't also
    // serve as the star of its end.
    return continueOpen(std::min(start + markLength, m_text.size()));
}

bool SqlLexer::opensLineComment(qsizetype i) const
{
    const uchar c = at(i);
    if (m_rules.hashComments && c == '#')
        return true;
    if (c != '-' || at(i + 1) != '-')
        return false;
    // Under MySQL's rule "5--3" holds no comment, and the dashes come out as two operators. Dashes
    // that end the text do count as a comment.
    if (!m_rules.dashCommentNeedsBlank || i + 2 >= m_text.size())
        return true;
    const uchar after = at(i + 2);
    return after == ' ' || after == '\t' || after == '\n' || after == '\r';
}

qsizetype SqlLexer::lineCommentEnd(qsizetype from) const
{
    const qsizetype n = m_text.size();
    qsizetype i = from;
    // The line break is left out of the comment and starts the Space token that follows.
    while (i < n && at(i) != '\n' && !(m_rules.crEndsLineComment && at(i) == '\r'))
        ++i;
    return i;
}

// The length of a dollar quote's opening mark at 'from' ($$ or $tag$), or 0.
qsizetype SqlLexer::dollarTagLength(qsizetype from) const
{
    const qsizetype n = m_text.size();
    qsizetype i = from + 1;
    if (i < n && isLetter(at(i))) {
        while (i < n && isSqlNameByte(at(i)))
            ++i;
    }
    // "$fn$" gives 4 and "$$" gives 2. "$1$" gives 0, because a tag can't start with a digit, and
    // next() then reads "$1" as a parameter.
    return i < n && at(i) == '$' ? i - from + 1 : 0;
}

qsizetype SqlLexer::numberEnd(qsizetype from) const
{
    const qsizetype n = m_text.size();
    qsizetype i = from;
    // A hex digit must follow the x; otherwise "0x" falls through to the decimal scan and yields
    // the number 0, then a word.
    if (m_rules.hexNumbers && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && isHexDigit(at(i + 2))) {
        i += 2;
        while (i < n && isHexDigit(at(i)))
            ++i;
        return i;
    }
    while (i < n && isDigit(at(i)))
        ++i;
    if (at(i) == '.') {
        ++i;
        while (i < n && isDigit(at(i)))
            ++i;
    }
    // The exponent is taken only if a digit follows, with or without a sign: "1.5e-3" is one
    // number, but "1e" is the number 1 and the word e.
    if ((at(i) == 'e' || at(i) == 'E')
        && (isDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2))))) {
        i += 2;
        while (i < n && isDigit(at(i)))
            ++i;
    }
    return i;
}

bool SqlLexer::startsWord(uchar c) const
{
    return isLetter(c) || (m_rules.variableWords && (c == '@' || c == '#'))
           || (m_rules.dollarHashWords && (c == '$' || c == '#'));
}

bool SqlLexer::continuesWord(uchar c) const
{
    // A dollar sign may stand inside a word even where it can't start one.
    return startsWord(c) || isDigit(c) || c == '$';
}

// A quote or a quoted name opening at 'start', if the rules make one of the character there.
bool SqlLexer::scanQuoteOrName(qsizetype start, SqlToken &token)
{
    const uchar c = at(start);
    SqlOpen open;
    if (c == '\'') {
        open = {SqlOpen::String, '\'', m_rules.backslashEscapes};
    } else if (c == '"') {
        open = {m_rules.doubleQuoteStrings ? SqlOpen::String : SqlOpen::Name, '"',
                m_rules.doubleQuoteStrings && m_rules.backslashEscapes};
    } else if (c == '`' && m_rules.backtickNames) {
        open = {SqlOpen::Name, '`', false};
    } else if (c == '[' && m_rules.bracketNames) {
        // Words take in their own dollar signs, so the look at the byte before matters after a
        // number: in "1$$" the first dollar sign opens no quote.
        open = {SqlOpen::Name, ']', false};
    } else if (c == '$' && m_rules.dollarQuotes && (start == 0 || !isSqlNameByte(at(start - 1)))) {
        const qsizetype length = dollarTagLength(start);
        // Neither m_pos nor token has changed yet, so next() can go on to try a parameter.
        if (length == 0)
            return false;
        open.kind = SqlOpen::Dollar;
        open.tag = m_text.sliced(start + 1, length - 2);
        m_pos = openAndScan(start, length, open);
        token = {SqlTokenKind::String, start, m_pos - start, m_open.kind == SqlOpen::None};
        return true;
    } else {
        return false;
    }
    m_pos = openAndScan(start, 1, open);
    token = {tokenKindOf(open.kind), start, m_pos - start, m_open.kind == SqlOpen::None};
    return true;
}

// A key word or name at 'start', or a typed string it prefixes: N'...', X'...', B'...', E'...', U&'...'.
bool SqlLexer::scanWord(qsizetype start, SqlToken &token)
{
    qsizetype i = start;
    while (i < m_text.size() && continuesWord(at(i)))
        ++i;
    // Setting bit 0x20 turns an upper-case ASCII letter into lower case. Longer words get 0, so
    // fn'a' is a word followed by a separate string.
    const uchar prefix = i - start == 1 ? uchar(at(start) | 0x20) : 0;
    qsizetype mark = 0;
    bool backslash = m_rules.backslashEscapes;
    if (at(i) == '\'' && (prefix == 'n' || prefix == 'x' || prefix == 'b')) {
        // The mark counts the prefix and the quote together, so the string token begins at the
        // prefix letter.
        mark = 2;
    } else if (at(i) == '\'' && prefix == 'e' && m_rules.escapeStrings) {
        mark = 2;
        backslash = true;
    } else if (prefix == 'u' && m_rules.unicodeStrings && at(i) == '&' && at(i + 1) == '\'') {
        mark = 3;
    }
    if (mark == 0) {
        m_pos = i;
        token = {SqlTokenKind::Word, start, i - start};
        return true;
    }
    m_pos = openAndScan(start, mark, {SqlOpen::String, '\'', backslash});
    token = {SqlTokenKind::String, start, m_pos - start, m_open.kind == SqlOpen::None};
    return true;
}

bool SqlLexer::next(SqlToken &token)
{
    const qsizetype n = m_text.size();
    const qsizetype start = m_pos;
    if (start >= n)
        return false;
    // Must come first: the bytes here belong to the open construct, and a quote or dash among them
    // must not start a token of its own.
    if (m_open.kind != SqlOpen::None) {
        const SqlTokenKind kind = tokenKindOf(m_open.kind);
        m_pos = continueOpen(start);
        token = {kind, start, m_pos - start, m_open.kind == SqlOpen::None};
        return true;
    }
    const uchar c = at(start);
    const auto single = [&](SqlTokenKind kind, qsizetype end) {
        m_pos = end;
        token = {kind, start, end - start};
        return true;
    };
    if (c <= 0x20) {
        qsizetype i = start;
        while (i < n && at(i) <= 0x20)
            ++i;
        return single(SqlTokenKind::Space, i);
    }
    // Goes before the word and operator tests, since "-" and "#" would otherwise be taken as
    // operators or, for "#", as the start of a word.
    if (opensLineComment(start))
        return single(SqlTokenKind::LineComment, lineCommentEnd(start));
    if (c == '/' && at(start + 1) == '*') {
        // Only the opening mark becomes a token, 3 bytes or 4 with the M. What follows is lexed as
        // ordinary SQL, and the comment's end arrives as two operators.
        if (m_rules.executableComments && (at(start + 2) == '!' || (at(start + 2) == 'M' && at(start + 3) == '!')))
            return single(SqlTokenKind::ExecutableMark, start + (at(start + 2) == '!' ? 3 : 4));
        m_pos = openAndScan(start, 2, {SqlOpen::Comment, 0, false, 1});
        token = {SqlTokenKind::BlockComment, start, m_pos - start, m_open.kind == SqlOpen::None};
        return true;
    }
    if (scanQuoteOrName(start, token))
        return true;
    // Reached only after scanQuoteOrName found no dollar quote at this byte.
    if (c == '$' && m_rules.dollarQuotes && isDigit(at(start + 1))) {
        qsizetype i = start + 1;
        while (i < n && isDigit(at(i)))
            ++i;
        return single(SqlTokenKind::Parameter, i);
    }
    // ".5" is a number, while a point with no digit after it is an operator.
    if (isDigit(c) || (c == '.' && isDigit(at(start + 1))))
        return single(SqlTokenKind::Number, numberEnd(start));
    if (startsWord(c))
        return scanWord(start, token);
    // Operators come out one byte at a time, so "<=" gives two tokens.
    return single(isOperator(c) ? SqlTokenKind::Operator : SqlTokenKind::Other, start + 1);
}

QByteArrayView firstSqlWord(QByteArrayView text, const SqlLexRules &rules)
{
    SqlLexer lexer(text, rules);
    SqlToken token;
    while (lexer.next(token)) {
        switch (token.kind) {
        case SqlTokenKind::Space:
        case SqlTokenKind::LineComment:
        case SqlTokenKind::BlockComment:
            continue;
        case SqlTokenKind::Word:
            return lexer.textOf(token);
        // Anything but blanks and comments before the first word ends the search: "(SELECT 1)"
        // gives an empty view, as does a text with no word at all.
        default:
            return {};
        }
    }
    return {};
}

} // namespace logic
