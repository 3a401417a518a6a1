#include "dal/backends/sqltext.h"

namespace dal {

QStringList splitQualifiedName(const QString &text, QChar quote, bool foldUnquoted)
{
    QStringList parts;
    const QString name = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = name.size();
    while (i < n) {
        QString part;
        if (name.at(i) == quote) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (name.at(i) == quote) {
                    if (i + 1 < n && name.at(i + 1) == quote) {
                        part += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                part += name.at(i++);
            }
            if (!closed || part.isEmpty())
                return {};
        } else {
            while (i < n && name.at(i) != QLatin1Char('.')) {
                const QChar c = name.at(i);
                if (c == quote || c.isSpace())
                    return {};
                part += c;
                ++i;
            }
            if (part.isEmpty())
                return {};
            if (foldUnquoted) {
                // The server folds only ASCII letters of an unquoted name.
                for (QChar &c : part) {
                    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        c = QChar(c.unicode() + 32);
                }
            }
        }
        parts.append(part);
        if (i < n) {
            if (name.at(i) != QLatin1Char('.'))
                return {};
            ++i;
            if (i == n)
                return {};
        }
    }
    return parts;
}

QByteArray numberedPlaceholders(const QByteArray &sql, int *count)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = sql.at(i);
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside: the scan simply closes and reopens.
            qsizetype end = sql.indexOf(c, i + 1);
            end = end < 0 ? n : end + 1;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            qsizetype end = sql.indexOf('\n', i);
            end = end < 0 ? n : end;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            qsizetype end = sql.indexOf("*/", i + 2);
            end = end < 0 ? n : end + 2;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '?') {
            out.append('$');
            out.append(QByteArray::number(++number));
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    if (count)
        *count = number;
    return out;
}

namespace {

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || static_cast<unsigned char>(c) >= 0x80;
}

// The index just past a quoted run that opens at i, or -1 when it never closes. A doubled closing
// character stays inside; T-SQL's [name] closes with the other bracket.
qsizetype skipQuoted(const QByteArray &sql, qsizetype i, bool backslashEscapes)
{
    const char quote = sql.at(i) == '[' ? ']' : sql.at(i);
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        const char c = sql.at(j);
        if (backslashEscapes && c == '\\') {
            ++j;
        } else if (c == quote) {
            if (j + 1 < sql.size() && sql.at(j + 1) == quote)
                ++j;
            else
                return j + 1;
        }
    }
    return -1;
}

constexpr qsizetype kUnclosed = -1;

// The index just past a PostgreSQL dollar-quoted body ($$...$$ or $tag$...$tag$) whose opening '$'
// is at i; kUnclosed when it never closes, -2 when no tag opens there.
qsizetype skipDollarQuoted(const QByteArray &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    qsizetype j = i + 1;
    while (j < n && isIdentifierChar(sql.at(j)) && !(j == i + 1 && sql.at(j) >= '0' && sql.at(j) <= '9'))
        ++j;
    if (j >= n || sql.at(j) != '$')
        return -2;
    const QByteArray tag = sql.mid(i, j - i + 1);
    const qsizetype close = sql.indexOf(tag, j + 1);
    return close < 0 ? kUnclosed : close + tag.size();
}

// The index just past a comment that opens at i, or -1 when none opens there. PostgreSQL and T-SQL
// nest block comments and need no blank after "--"; MySQL ends a block at the first "*/" and also
// reads '#' as a line comment (in T-SQL '#' begins a temporary table's name).
qsizetype skipComment(const QByteArray &sql, qsizetype i, SqlDialect dialect)
{
    const bool mysql = dialect == SqlDialect::MySQL;
    const qsizetype n = sql.size();
    const char c = sql.at(i);
    const char next = i + 1 < n ? sql.at(i + 1) : '\0';
    const bool lineComment = (c == '-' && next == '-'
                              && (!mysql || i + 2 >= n || sql.at(i + 2) == ' ' || sql.at(i + 2) == '\t'
                                  || sql.at(i + 2) == '\n' || sql.at(i + 2) == '\r'))
                             || (mysql && c == '#');
    if (lineComment) {
        // PostgreSQL ends the comment at a carriage return too, MariaDB only at a line feed (both
        // measured); T-SQL is read as PostgreSQL, which can only show more of the text as code.
        for (qsizetype j = i + (c == '#' ? 1 : 2); j < n; ++j) {
            if (sql.at(j) == '\n' || (!mysql && sql.at(j) == '\r'))
                return j + 1;
        }
        return n;
    }
    if (c != '/' || next != '*')
        return -1;
    int depth = 1;
    i += 2;
    while (i < n && depth > 0) {
        if (sql.at(i) == '*' && i + 1 < n && sql.at(i + 1) == '/') {
            --depth;
            i += 2;
        } else if (!mysql && sql.at(i) == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            ++depth;
            i += 2;
        } else {
            ++i;
        }
    }
    return i;
}

} // namespace

bool isSingleStatement(const QByteArray &sql, SqlDialect dialect)
{
    const bool pg = dialect == SqlDialect::PostgreSQL;
    const bool mysql = dialect == SqlDialect::MySQL;
    const qsizetype n = sql.size();
    bool ended = false;  // a top-level semicolon has been seen
    qsizetype i = 0;
    while (i < n) {
        const char c = sql.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            ++i;
            continue;
        }
        if (const qsizetype end = skipComment(sql, i, dialect); end >= 0) {
            i = end;
            continue;
        }
        if (ended)
            return false;  // something after the statement's end
        if (c == ';') {
            ended = true;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"' || (mysql && c == '`') || (!pg && !mysql && c == '[')) {
            const bool escapeString = pg && c == '\'' && i > 0 && (sql.at(i - 1) == 'E' || sql.at(i - 1) == 'e')
                                      && (i < 2 || !isIdentifierChar(sql.at(i - 2)));
            const bool backslashes = pg ? escapeString : mysql && c != '`';
            const qsizetype end = skipQuoted(sql, i, backslashes);
            if (end < 0)
                return false;
            i = end;
            continue;
        }
        if (pg && c == '$' && (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            const qsizetype end = skipDollarQuoted(sql, i);
            if (end == kUnclosed)
                return false;
            if (end >= 0) {
                i = end;
                continue;
            }
        }
        ++i;
    }
    return true;
}

namespace {

std::optional<QList<QStringList>> wordsOneReading(const QByteArray &sql, SqlDialect dialect, bool backslashes)
{
    const bool pg = dialect == SqlDialect::PostgreSQL;
    const bool mysql = dialect == SqlDialect::MySQL;
    const bool tsql = dialect == SqlDialect::TransactSql;
    const qsizetype n = sql.size();
    QList<QStringList> statements{QStringList()};
    qsizetype i = 0;
    while (i < n) {
        const char c = sql.at(i);
        const char next = i + 1 < n ? sql.at(i + 1) : '\0';
        if (mysql && c == '/' && next == '*' && i + 2 < n
            && (sql.at(i + 2) == '!' || (sql.at(i + 2) == 'M' && i + 3 < n && sql.at(i + 3) == '!'))) {
            // MariaDB runs what an executable comment holds: read it as code.
            i += sql.at(i + 2) == '!' ? 3 : 4;
            continue;
        }
        if (const qsizetype end = skipComment(sql, i, dialect); end >= 0) {
            i = end;
            continue;
        }
        if (c == ';') {
            if (!statements.last().isEmpty())
                statements.append(QStringList());
            ++i;
            continue;
        }
        if (c == '\'' || c == '"' || (mysql && c == '`') || (tsql && c == '[')) {
            const qsizetype end = skipQuoted(sql, i, backslashes && mysql && c != '`');
            if (end < 0)
                return std::nullopt;
            i = end;
            continue;
        }
        if (pg && c == '$' && (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            const qsizetype end = skipDollarQuoted(sql, i);
            if (end == kUnclosed)
                return std::nullopt;
            if (end >= 0) {
                i = end;
                continue;
            }
        }
        if (isIdentifierChar(c) || c == '$') {
            qsizetype j = i;
            while (j < n && (isIdentifierChar(sql.at(j)) || sql.at(j) == '$'))
                ++j;
            statements.last().append(QString::fromUtf8(sql.mid(i, j - i)).toUpper());
            i = j;
            continue;
        }
        ++i;
    }
    if (statements.last().isEmpty())
        statements.removeLast();
    return statements;
}

} // namespace

std::optional<QList<QStringList>> statementWords(const QByteArray &sql, SqlDialect dialect)
{
    std::optional<QList<QStringList>> plain = wordsOneReading(sql, dialect, false);
    const std::optional<QList<QStringList>> escaped = wordsOneReading(sql, dialect, true);
    if (!plain || !escaped)
        return std::nullopt;
    plain->append(*escaped);
    return plain;
}

} // namespace dal
