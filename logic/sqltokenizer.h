#pragma once

#include "logic/sqldialect.h"
#include "logic/sqllexer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace ui::logic {

// The editor's style numbers: the highlighter uses these values as they are.
enum class SqlStyle : int { Default = 0, Comment, Number, String, Keyword, Function, QuotedIdentifier, Operator };
inline constexpr int SqlStyleCount = 8;

struct SqlStyleRun
{
    int length = 0;
    SqlStyle style = SqlStyle::Default;
    friend bool operator==(const SqlStyleRun &, const SqlStyleRun &) = default;
};

// Splits SQL into styled runs one line at a time, so that an editor can restyle from any line on.
// The tokens are SqlLexer's in the dialect's rules; this only names their styles and carries what a
// line leaves open to the next.
//
// What is still open at a line's end (a block comment, a string, a quoted name) is returned as an
// int that the caller keeps with that line and hands back with the next one; 0 means nothing open.
// Dollar-quote tags are numbered by the tokenizer, so states are only valid for the tokenizer that
// made them.
class SqlTokenizer
{
public:
    explicit SqlTokenizer(SqlDialect dialect = SqlDialect::sqlStandard);

    SqlDialect dialect() const { return m_dialect; }
    void setDialect(SqlDialect dialect);

    // Appends runs covering every byte of line (given without its terminator) and returns the state
    // the next line starts in.
    int styleLine(QByteArrayView line, int state, QList<SqlStyleRun> &runs);

    // The style of a line break inside whatever state has open.
    static SqlStyle styleOfState(int state);

private:
    ::logic::SqlOpen openOfState(int state) const;
    int stateOfOpen(const ::logic::SqlOpen &open);
    SqlStyle styleOf(const ::logic::SqlToken &token, QByteArrayView text) const;

    SqlDialect m_dialect;
    ::logic::SqlLexRules m_rules;
    QList<QByteArray> m_dollarTags;
};

} // namespace ui::logic
