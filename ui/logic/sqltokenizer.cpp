/*
 * Splits SQL text into styled runs, one line at a time. styleLine takes the state the previous
 * line returned (0 for the first), finishes whatever that left open through continueOpen, then
 * picks a branch by the next byte until the line ends. The state it returns must be passed in with
 * the following line. A state inside a dollar quote holds an index into this tokenizer's own tag
 * list, so it means nothing to another SqlTokenizer.
 */
#include "ui/logic/sqltokenizer.h"

#include "ui/logic/sqlkeywords.h"

namespace ui::logic {

namespace {

// What a line can leave open, in the low four bits of a state; the rest holds the nesting depth of
// a block comment or the number of a dollar-quote tag.
enum Open : int {
    // Must stay 0: styleLine takes any non-zero state as something left open.
    None = 0,
    BlockComment,
    Quote,        // '...' with '' inside
    EscapedQuote, // '...' where a backslash also escapes
    DoubleString, // "..." as a string, backslash escapes
    QuotedName,   // "..."
    BacktickName, // `...`
    BracketName,  // [...]
    DollarString, // $tag$...$tag$
};

// Four bits hold values up to 15; the largest Open is 8.
constexpr int kOpenBits = 4;

// A block comment two levels deep is 1 | (2 << 4) = 33; masking with 15 gives back 1, and shifting
// right by 4 gives back 2.
int makeState(Open open, int extra = 0)
{
    return open | (extra << kOpenBits);
}

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(uchar c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes from 0x80 up count as letters, so a name with non-ASCII characters stays one word instead
// of breaking into single bytes.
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

// Collects the runs of one line and joins neighbours of the same style, so that "((" becomes one
// Operator run of length 2. Lengths are in bytes.
class RunWriter
{
public:
    explicit RunWriter(QList<SqlStyleRun> &runs)
        : m_runs(runs)
    {
    }
    void add(int length, SqlStyle style)
    {
        // An empty line inside an open construct gives a length of 0 and must leave no run.
        if (length <= 0)
            return;
        if (m_last >= 0 && m_runs[m_last].style == style) {
            m_runs[m_last].length += length;
            return;
        }
        m_runs.append({length, style});
        m_last = int(m_runs.size()) - 1;
    }

private:
    QList<SqlStyleRun> &m_runs;
    // Starts at -1 so that the first run is never merged into one already in the caller's list.
    int m_last = -1;
};

} // namespace

SqlTokenizer::SqlTokenizer(SqlDialect dialect)
    : m_dialect(dialect)
{
}

SqlStyle SqlTokenizer::styleOfState(int state)
{
    switch (state & ((1 << kOpenBits) - 1)) {
    case BlockComment:
        return SqlStyle::Comment;
    case Quote:
    case EscapedQuote:
    case DoubleString:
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

// Scans from 'from' for the end of what state has open; returns the index after the closing mark
// (state becomes 0) or the line's length (state stays open, with its depth updated).
int SqlTokenizer::continueOpen(QByteArrayView line, int from, int &state) const
{
    const int n = int(line.size());
    // Reads 0 past the end, so the look-ahead tests below need no bounds check of their own.
    const auto at = [&](int k) -> uchar { return k < n ? uchar(line[k]) : 0; };
    const int open = state & ((1 << kOpenBits) - 1);
    int extra = state >> kOpenBits;
    int i = from;

    // Finds the closing mark, taking two in a row as one literal mark: in 'it''s' the pair is
    // skipped and the last quote closes. If the line ends first, state is left as it was.
    const auto closeOnDoubled = [&](uchar mark, bool backslash) {
        while (i < n) {
            const uchar c = at(i);
            if (backslash && c == '\\') {
                // Skips the escaped byte too, so \' does not close the string. A backslash at the
                // very end steps past n, which ends the loop with the string still open.
                i += 2;
                continue;
            }
            if (c == mark) {
                if (at(i + 1) == mark) {
                    i += 2;
                    continue;
                }
                state = 0;
                return i + 1;
            }
            ++i;
        }
        return n;
    };

    switch (open) {
    case BlockComment: {
        const bool nests = m_dialect == SqlDialect::sqlPostgres;
        while (i < n) {
            if (at(i) == '*' && at(i + 1) == '/') {
                i += 2;
                if (--extra <= 0) {
                    state = 0;
                    return i;
                }
                continue;
            }
            if (nests && at(i) == '/' && at(i + 1) == '*') {
                i += 2;
                ++extra;
                continue;
            }
            ++i;
        }
        state = makeState(BlockComment, extra);
        return n;
    }
    case Quote:
        return std::min(closeOnDoubled('\'', false), n);
    case EscapedQuote:
        return std::min(closeOnDoubled('\'', true), n);
    case DoubleString:
        return std::min(closeOnDoubled('"', true), n);
    case QuotedName:
        return std::min(closeOnDoubled('"', false), n);
    case BacktickName:
        return std::min(closeOnDoubled('`', false), n);
    case BracketName:
        return std::min(closeOnDoubled(']', false), n);
    case DollarString: {
        // For this state, extra is the tag's index, not a depth.
        const QByteArray &tag = m_dollarTags.at(extra);
        for (; i < n; ++i) {
            if (at(i) != '$')
                continue;
            const QByteArrayView rest = line.sliced(i + 1);
            // The size test guards the read of the byte after the tag. With tag "fn", "$fn$" found
            // at 5 returns 9; with an empty tag, "$$" returns 7.
            if (rest.startsWith(tag) && rest.size() > tag.size() && rest[tag.size()] == '$') {
                state = 0;
                return i + int(tag.size()) + 2;
            }
        }
        return n;
    }
    default:
        // Nothing known is open, so the state is reset and scanning goes on from the same place.
        state = 0;
        return from;
    }
}

// A dollar quote opener at 'from' ($$ or $tag$): returns its length and sets tag, or 0.
int SqlTokenizer::dollarTagAt(QByteArrayView line, int from, QByteArrayView &tag) const
{
    const int n = int(line.size());
    int i = from + 1;
    // A tag may not begin with a digit. "$fn$" returns 4 with tag "fn", "$$" returns 2 with an
    // empty tag, and "$1$" returns 0.
    if (i < n && isLetter(uchar(line[i]))) {
        while (i < n && (isLetter(uchar(line[i])) || isDigit(uchar(line[i]))))
            ++i;
    }
    if (i >= n || line[i] != '$')
        return 0;
    tag = line.sliced(from + 1, i - from - 1);
    return i - from + 1;
}

// Reuses the index of a tag seen before, so scanning the same text again gives the same state.
// Tags are only appended, which keeps the indexes inside earlier states valid.
int SqlTokenizer::internTag(QByteArrayView tag)
{
    for (int k = 0; k < m_dollarTags.size(); ++k) {
        if (m_dollarTags.at(k) == tag)
            return k;
    }
    m_dollarTags.append(tag.toByteArray());
    return int(m_dollarTags.size()) - 1;
}

// The runs added cover the line's bytes from first to last without gaps. The order of the branches
// matters: comments, bracketed names, numbers and words are tested before isOperator, which also
// accepts '-', '/', '[', '.', '#' and '@'.
int SqlTokenizer::styleLine(QByteArrayView line, int state, QList<SqlStyleRun> &runs)
{
    const int n = int(line.size());
    const auto at = [&](int k) -> uchar { return k < n ? uchar(line[k]) : 0; };
    const bool mysql = m_dialect == SqlDialect::sqlMySQL;
    const bool mssql = m_dialect == SqlDialect::sqlMSSQL2K;
    const bool postgres = m_dialect == SqlDialect::sqlPostgres;
    const SqlWordList &keywords = sqlKeywords(m_dialect);
    const SqlWordList &functions = sqlFunctions(m_dialect);
    RunWriter out(runs);

    const auto wordStart = [&](uchar c) { return isLetter(c) || (mssql && (c == '@' || c == '#')); };
    const auto wordPart = [&](uchar c) { return wordStart(c) || isDigit(c) || c == '$'; };

    int i = 0;
    // Opens a construct whose opening mark is 'length' bytes from 'start', and styles up to its end.
    const auto openAndScan = [&](int start, int length, int opened) {
        state = opened;
        // Taken before continueOpen, which sets state to 0 when the construct closes on this line.
        const int style = int(styleOfState(state));
        i = continueOpen(line, start + length, state);
        out.add(i - start, SqlStyle(style));
    };

    if (state != 0) {
        const SqlStyle style = styleOfState(state);
        i = continueOpen(line, 0, state);
        out.add(i, style);
    }

    while (i < n) {
        const int start = i;
        const uchar c = at(i);
        if (c <= 0x20) {
            // The bound is needed: at() gives 0 past the end, which counts as a blank here.
            while (i < n && at(i) <= 0x20)
                ++i;
            out.add(i - start, SqlStyle::Default);
        } else if ((c == '-' && at(i + 1) == '-') || (mysql && c == '#')) {
            // state stays 0, so a line comment never reaches into the next line.
            i = n;
            out.add(i - start, SqlStyle::Comment);
        } else if (c == '/' && at(i + 1) == '*') {
            openAndScan(start, 2, makeState(BlockComment, 1));
        } else if (c == '\'') {
            openAndScan(start, 1, makeState(mysql ? EscapedQuote : Quote));
        } else if (c == '"') {
            openAndScan(start, 1, makeState(mysql ? DoubleString : QuotedName));
        } else if (c == '`' && mysql) {
            openAndScan(start, 1, makeState(BacktickName));
        } else if (c == '[' && mssql) {
            openAndScan(start, 1, makeState(BracketName));
        } else if (c == '$' && postgres && isDigit(at(i + 1))) {
            // A positional parameter.
            ++i;
            while (i < n && isDigit(at(i)))
                ++i;
            out.add(i - start, SqlStyle::Default);
        } else if (QByteArrayView tag; c == '$' && postgres && dollarTagAt(line, i, tag) > 0) {
            const int length = dollarTagAt(line, i, tag);
            openAndScan(start, length, makeState(DollarString, internTag(tag)));
        } else if (isDigit(c) || (c == '.' && isDigit(at(i + 1)))) {
            // Without a hex digit after it, or in another dialect, "0x" is read as the number 0
            // followed by a word.
            if (c == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && isHexDigit(at(i + 2)) && (mysql || mssql)) {
                i += 2;
                while (i < n && isHexDigit(at(i)))
                    ++i;
            } else {
                while (i < n && isDigit(at(i)))
                    ++i;
                if (at(i) == '.') {
                    ++i;
                    while (i < n && isDigit(at(i)))
                        ++i;
                }
                // The exponent counts only if a digit follows: "2.5e-3" is one number, while "1e+"
                // gives the number 1, the word e and an operator.
                if ((at(i) == 'e' || at(i) == 'E')
                    && (isDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2))))) {
                    i += 2;
                    while (i < n && isDigit(at(i)))
                        ++i;
                }
            }
            out.add(i - start, SqlStyle::Number);
        } else if (wordStart(c)) {
            // '$' may continue a word, so a dollar sign inside a name does not open a dollar
            // quote.
            while (i < n && wordPart(at(i)))
                ++i;
            const QByteArrayView word = line.sliced(start, i - start);
            // Setting bit 0x20 lowers an ASCII letter, so N and n are the same prefix. Longer
            // words get 0 and match none.
            const uchar prefix = word.size() == 1 ? uchar(word[0] | 0x20) : 0;
            if (at(i) == '\'' && (prefix == 'n' || prefix == 'x' || prefix == 'b' || (postgres && prefix == 'e'))) {
                // A typed string: N'...', X'...', B'...', and E'...' with backslash escapes.
                openAndScan(start, 2, makeState(prefix == 'e' ? EscapedQuote : (mysql ? EscapedQuote : Quote)));
            } else if (prefix == 'u' && at(i) == '&' && at(i + 1) == '\'' && !mysql && !mssql) {
                // The three bytes are the letter, '&' and the quote; elsewhere '&' is left to be
                // an operator.
                openAndScan(start, 3, makeState(Quote));
            } else if (keywords.contains(word)) {
                // A word in both lists is styled as a keyword.
                out.add(i - start, SqlStyle::Keyword);
            } else if (functions.contains(word)) {
                out.add(i - start, SqlStyle::Function);
            } else {
                out.add(i - start, SqlStyle::Default);
            }
        } else if (isOperator(c)) {
            ++i;
            out.add(1, SqlStyle::Operator);
        } else {
            // Bytes no other branch takes, such as a backtick outside MySQL, still advance by one
            // so the loop ends.
            ++i;
            out.add(1, SqlStyle::Default);
        }
    }
    return state;
}

} // namespace ui::logic
