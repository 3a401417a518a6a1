#include "dal/backends/sqltext.h"

#include "logic/sqllexer.h"

#include <algorithm>

namespace dal {

QStringList splitQualifiedName(const QString &text, QStringView quotes, bool foldUnquoted, NameReading reading)
{
    const bool strict = reading == NameReading::WellFormed;
    const QString name = text.trimmed();
    const qsizetype n = name.size();
    QStringList parts;
    qsizetype i = 0;
    for (;;) {
        QString part;
        bool quoted = false;
        bool bare = false;
        while (i < n && (name.at(i) != QLatin1Char('.'))) {
            const QChar c = name.at(i);
            if (quotes.contains(c)) {
                if (strict && (quoted || bare))
                    return {};
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
                const qsizetype before = part.size();
                bool closed = false;
                for (++i; i < n; ++i) {
                    if (name.at(i) != close) {
                        part += name.at(i);
                    } else if (i + 1 < n && name.at(i + 1) == close) {
                        part += close;
                        ++i;
                    } else {
                        ++i;
                        closed = true;
                        break;
                    }
                }
                if (strict && (!closed || part.size() == before))
                    return {};
                quoted = true;
                continue;
            }
            if (strict && (quoted || c.isSpace()))
                return {};
            // The server folds only ASCII letters of an unquoted name.
            part += foldUnquoted && c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
            bare = true;
            ++i;
        }
        if (strict && !quoted && !bare)
            return {};
        parts.append(part);
        if (i >= n)
            return parts;
        ++i; // the dot
    }
}

QStringList splitQualifiedName(const QString &text, QChar quote, bool foldUnquoted)
{
    return splitQualifiedName(text, QStringView(&quote, 1), foldUnquoted, NameReading::WellFormed);
}

namespace {

using logic::SqlLexer;
using logic::SqlLexRules;
using logic::SqlToken;
using logic::SqlTokenKind;

// The rules the server reads a text by. SQLite's callers read it as MySQL (readonlytext.cpp).
SqlLexRules readingRules(SqlDialect dialect)
{
    switch (dialect) {
    case SqlDialect::PostgreSQL:
        return logic::sqlLexRules(logic::SqlDialect::sqlPostgres);
    case SqlDialect::MySQL:
        return logic::sqlLexRules(logic::SqlDialect::sqlMySQL);
    case SqlDialect::TransactSql:
        break;
    }
    // T-SQL ends a line comment as PostgreSQL does, which can only show more of the text as code.
    return logic::sqlLexRules(logic::SqlDialect::sqlMSSQL2K);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isCode(SqlTokenKind kind)
{
    return kind == SqlTokenKind::Word || kind == SqlTokenKind::Number || kind == SqlTokenKind::Parameter
           || kind == SqlTokenKind::Operator || kind == SqlTokenKind::Other;
}

} // namespace

QByteArray numberedPlaceholders(const QByteArray &sql, int *count)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    int number = 0;
    SqlLexer lexer(sql, readingRules(SqlDialect::PostgreSQL));
    SqlToken token;
    while (lexer.next(token)) {
        if (token.kind == SqlTokenKind::Operator && sql.at(token.start) == '?') {
            out.append('$');
            out.append(QByteArray::number(++number));
        } else {
            out.append(lexer.textOf(token));
        }
    }
    if (count)
        *count = number;
    return out;
}

bool isSingleStatement(const QByteArray &sql, SqlDialect dialect)
{
    SqlLexer lexer(sql, readingRules(dialect));
    bool ended = false; // a top-level semicolon has been seen
    SqlToken token;
    while (lexer.next(token)) {
        if (!token.closed && token.kind != SqlTokenKind::BlockComment)
            return false; // a quote that never closes: unsure
        if (token.kind == SqlTokenKind::LineComment || token.kind == SqlTokenKind::BlockComment)
            continue;
        const QByteArrayView text = lexer.textOf(token);
        if (token.kind == SqlTokenKind::Space && std::all_of(text.begin(), text.end(), isBlank))
            continue;
        if (ended)
            return false; // something after the statement's end
        if (token.kind == SqlTokenKind::Operator && text == ";")
            ended = true;
    }
    return true;
}

namespace {

// The words are runs of name bytes and '$' in the code between quotes and comments, wherever the
// dialect's tokens split them, so that "@@tx_read_only" gives TX_READ_ONLY and N'x' gives N.
class WordCollector
{
public:
    void code(QByteArrayView text)
    {
        for (const char c : text) {
            if (logic::isSqlNameByte(uchar(c)) || c == '$') {
                m_word.append(c);
                continue;
            }
            endWord();
            if (c == ';' && !m_statements.last().isEmpty())
                m_statements.append(QStringList());
        }
    }
    void endWord()
    {
        if (!m_word.isEmpty())
            m_statements.last().append(QString::fromUtf8(m_word).toUpper());
        m_word.clear();
    }
    QList<QStringList> finish()
    {
        endWord();
        if (m_statements.last().isEmpty())
            m_statements.removeLast();
        return m_statements;
    }

private:
    QList<QStringList> m_statements{QStringList()};
    QByteArray m_word;
};

std::optional<QList<QStringList>> wordsOneReading(const QByteArray &sql, SqlDialect dialect, bool backslashes)
{
    SqlLexRules rules = readingRules(dialect);
    if (dialect != SqlDialect::TransactSql) {
        // Whether plain strings take backslash escapes is the server's setting (MySQL's
        // NO_BACKSLASH_ESCAPES, PostgreSQL's standard_conforming_strings), which the text can't show.
        rules.backslashEscapes = backslashes;
    }
    // MariaDB runs what an executable comment holds: read it as code.
    rules.executableComments = dialect == SqlDialect::MySQL;
    SqlLexer lexer(sql, rules);
    WordCollector words;
    SqlToken token;
    while (lexer.next(token)) {
        if (!token.closed && token.kind != SqlTokenKind::BlockComment)
            return std::nullopt;
        const QByteArrayView text = lexer.textOf(token);
        if (token.kind == SqlTokenKind::String && text.front() != '\'' && text.front() != '"' && text.front() != '$') {
            // The prefix of a typed string (N'...', E'...') is a word of its own.
            words.code(text.first(text.indexOf('\'')));
            words.endWord();
        } else if (isCode(token.kind)) {
            words.code(text);
        } else {
            words.endWord();
        }
    }
    return words.finish();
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
