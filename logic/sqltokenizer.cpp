/*
 * Turns one line of SQL at a time into styled runs, plus an int that carries what the line leaves
 * open. styleLine unpacks the incoming int into a SqlOpen, lets a SqlLexer read the line from
 * there, maps its tokens to styles, merges equal neighbours and packs the lexer's final SqlOpen
 * into the int for the next line. Packing and unpacking must stay mirror images, so a new kind of
 * open construct needs a case in both directions and in styleOfState. Dollar-quote tags do not fit
 * in an int and live in a list shared by the two conversions.
 */
#include "logic/sqltokenizer.h"

#include "logic/sqlkeywords.h"

namespace ui::logic {

namespace {

using ::logic::SqlOpen;
using ::logic::SqlToken;
using ::logic::SqlTokenKind;

// What a line can leave open, in the low four bits of a state; the rest holds the nesting depth of
// a block comment or the number of a dollar-quote tag.
enum Open : int {
    None = 0,
    BlockComment,
    Quote,        // '...' with '' inside
    EscapedQuote, // '...' where a backslash also escapes
    DoubleString, // "..." as a string, backslash escapes
    QuotedName,   // "..."
    BacktickName, // `...`
    BracketName,  // [...]
    DollarString, // $tag$...$tag$
    PlainDoubleString, // "..." as a string without backslash escapes
};

// Four bits hold 0 to 15, so the enum above has room for values up to 15 before the shift must
// change.
constexpr int kOpenBits = 4;
constexpr int kOpenMask = (1 << kOpenBits) - 1;

// A block comment nested two deep gives 1 | (2 << 4) = 33; openOfState gets the kind back as 33 &
// 15 = 1 and the depth as 33 >> 4 = 2.
int makeState(Open open, int extra = 0)
{
    return open | (extra << kOpenBits);
}

class RunWriter
{
public:
    explicit RunWriter(QList<SqlStyleRun> &runs)
        : m_runs(runs)
    {
    }
    void add(int length, SqlStyle style)
    {
        if (length <= 0)
            return;
        // Adjacent tokens of one style become one run: lengths 3 and 2 give a single run of 5.
        // m_last starts at -1, so runs the caller already had in the list are never extended.
        if (m_last >= 0 && m_runs[m_last].style == style) {
            m_runs[m_last].length += length;
            return;
        }
        m_runs.append({length, style});
        m_last = int(m_runs.size()) - 1;
    }

private:
    QList<SqlStyleRun> &m_runs;
    int m_last = -1;
};

} // namespace

SqlTokenizer::SqlTokenizer(SqlDialect dialect)
    : m_dialect(dialect), m_rules(::logic::sqlLexRules(dialect))
{
}

void SqlTokenizer::setDialect(SqlDialect dialect)
{
    // Both members change together: the rules decide where tokens end, the dialect which words are
    // keywords or functions. The tag list is kept, so the numbers in earlier states still find
    // their tags.
    m_dialect = dialect;
    m_rules = ::logic::sqlLexRules(dialect);
}

SqlStyle SqlTokenizer::styleOfState(int state)
{
    switch (state & kOpenMask) {
    case BlockComment:
        return SqlStyle::Comment;
    case Quote:
    case EscapedQuote:
    case DoubleString:
    case PlainDoubleString:
    case DollarString:
        return SqlStyle::String;
    case QuotedName:
    case BacktickName:
    case BracketName:
        return SqlStyle::QuotedIdentifier;
    default:
        return SqlStyle::Default;
    }
}

SqlOpen SqlTokenizer::openOfState(int state) const
{
    const int extra = state >> kOpenBits;
    switch (state & kOpenMask) {
    case BlockComment:
        return {SqlOpen::Comment, 0, false, extra};
    case Quote:
        return {SqlOpen::String, '\'', false};
    case EscapedQuote:
        return {SqlOpen::String, '\'', true};
    case DoubleString:
        return {SqlOpen::String, '"', true};
    case PlainDoubleString:
        return {SqlOpen::String, '"', false};
    case QuotedName:
        return {SqlOpen::Name, '"', false};
    case BacktickName:
        return {SqlOpen::Name, '`', false};
    case BracketName:
        return {SqlOpen::Name, ']', false};
    case DollarString:
        // A tag number this tokenizer never gave out reads as nothing open instead of indexing
        // past the list.
        if (extra >= m_dollarTags.size())
            return {};
        return {SqlOpen::Dollar, 0, false, 0, QByteArrayView(m_dollarTags.at(extra))};
    default:
        return {};
    }
}

int SqlTokenizer::stateOfOpen(const SqlOpen &open)
{
    switch (open.kind) {
    case SqlOpen::None:
        return 0;
    case SqlOpen::Comment:
        return makeState(BlockComment, open.depth);
    case SqlOpen::Dollar: {
        // Tags are numbered so that a line's state is one int; the list only grows, so a state
        // stays valid for as long as this tokenizer lives.
        qsizetype number = m_dollarTags.indexOf(open.tag);
        // The tag is only a view, so a new one is copied into the list to outlive the line it was
        // read from. The first tag gets number 0 and state 8, the second number 1 and state 24.
        if (number < 0) {
            number = m_dollarTags.size();
            m_dollarTags.append(open.tag.toByteArray());
        }
        return makeState(DollarString, int(number));
    }
    case SqlOpen::String:
        if (open.close == '"')
            return makeState(open.backslash ? DoubleString : PlainDoubleString);
        return makeState(open.backslash ? EscapedQuote : Quote);
    case SqlOpen::Name:
        return makeState(open.close == '`' ? BacktickName : (open.close == ']' ? BracketName : QuotedName));
    }
    return 0;
}

SqlStyle SqlTokenizer::styleOf(const SqlToken &token, QByteArrayView text) const
{
    switch (token.kind) {
    case SqlTokenKind::LineComment:
    case SqlTokenKind::BlockComment:
        return SqlStyle::Comment;
    case SqlTokenKind::String:
        return SqlStyle::String;
    case SqlTokenKind::QuotedName:
        return SqlStyle::QuotedIdentifier;
    case SqlTokenKind::Number:
        return SqlStyle::Number;
    case SqlTokenKind::Operator:
    case SqlTokenKind::ExecutableMark:
        return SqlStyle::Operator;
    case SqlTokenKind::Word: {
        const QByteArrayView word = text.sliced(token.start, token.length);
        // Keywords are looked up first, so a word found in both sets is styled as a keyword.
        if (sqlKeywords(m_dialect).contains(word))
            return SqlStyle::Keyword;
        return sqlFunctions(m_dialect).contains(word) ? SqlStyle::Function : SqlStyle::Default;
    }
    case SqlTokenKind::Space:
    case SqlTokenKind::Parameter:
    case SqlTokenKind::Other:
        break;
    }
    return SqlStyle::Default;
}

int SqlTokenizer::styleLine(QByteArrayView line, int state, QList<SqlStyleRun> &runs)
{
    ::logic::SqlLexer lexer(line, m_rules, openOfState(state));
    RunWriter out(runs);
    SqlToken token;
    while (lexer.next(token))
        out.add(int(token.length), styleOf(token, line));
    return stateOfOpen(lexer.open());
}

} // namespace ui::logic
