/*
 * Decides from the text of a SELECT whether its rows can be written back, and builds the
 * statements for doing so. Both checks cut the text into tokens: findUpdateTarget is strict and
 * yields a table name or a refusal, while rowShapeRefusal looks at the shape of the rows alone.
 * The builders return SQL with its bound values and run nothing. Update, delete, count and the
 * re-reading of stored texts share appendWhere, which finds a row by its field values. Values are
 * appended in the order of their markers, so those of SET come before those of WHERE.
 */
#include "dal/updatesql.h"

#include "logic/sqllexer.h"

#include <QCoreApplication>
#include <QStringList>

namespace dal {

namespace {

// Quoted names stay apart from plain words because is() matches words alone: a column written
// "FROM" in quotes is an identifier and does not end the field list.
struct Token
{
    enum Kind { Word, Quoted, Number, String, Symbol } kind;
    QString text;

    bool is(const char *keyword) const
    {
        return kind == Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(QChar c) const { return kind == Symbol && text.size() == 1 && text.at(0) == c; }
    bool isIdentifier() const { return kind == Word || kind == Quoted; }
};

// Splits SQL into tokens, dropping comments and white space; false on an unterminated quote or comment.
// The statement's dialect is not known here, so every kind of quoted name is read, and '$' and '#'
// begin names as they may in any of them.
bool tokenize(const QString &sql, QList<Token> &tokens)
{
    logic::SqlLexRules rules;
    rules.backtickNames = true;
    rules.bracketNames = true;
    rules.dollarHashWords = true;
    rules.crEndsLineComment = false;
    const QByteArray text = sql.toUtf8();
    logic::SqlLexer lexer(text, rules);
    logic::SqlToken token;
    while (lexer.next(token)) {
        if (!token.closed)
            return false;
        const QByteArrayView bytes = lexer.textOf(token);
        switch (token.kind) {
        case logic::SqlTokenKind::Space:
        case logic::SqlTokenKind::LineComment:
        case logic::SqlTokenKind::BlockComment:
            break;
        case logic::SqlTokenKind::String: {
            // A typed string's prefix (N'...') is read as a word before the string.
            const qsizetype quote = bytes.indexOf('\'');
            // For N'abc' the quote sits at 1, which gives the word N and then the string 'abc'; a
            // plain string has it at 0 and gives no word.
            if (quote > 0)
                tokens.append({Token::Word, QString::fromUtf8(bytes.first(quote))});
            tokens.append({Token::String, QString::fromUtf8(bytes.sliced(quote))});
            break;
        }
        case logic::SqlTokenKind::QuotedName:
            tokens.append({Token::Quoted, QString::fromUtf8(bytes)});
            break;
        case logic::SqlTokenKind::Number:
            tokens.append({Token::Number, QString::fromUtf8(bytes)});
            break;
        case logic::SqlTokenKind::Word:
            tokens.append({Token::Word, QString::fromUtf8(bytes)});
            break;
        default:
            tokens.append({Token::Symbol, QString::fromUtf8(bytes)});
            break;
        }
    }
    return true;
}

bool isClauseAfterFrom(const Token &t)
{
    for (const char *keyword : {"WHERE", "ORDER", "LIMIT", "OFFSET", "FETCH", "ROWS", "FOR"}) {
        if (t.is(keyword))
            return true;
    }
    return false;
}

// Plain words that cannot be a table name or an alias. Without this check, WHERE in "FROM t WHERE
// id = 1" would be swallowed as the alias of t, and the id after it would cause a refusal.
bool isReserved(const Token &t)
{
    if (isClauseAfterFrom(t))
        return true;
    for (const char *keyword : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON", "USING",
                                "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "MINUS", "WINDOW", "AS", "PLAN"}) {
        if (t.is(keyword))
            return true;
    }
    return false;
}

UpdateTarget refuse(const QString &reason)
{
    UpdateTarget target;
    target.refusal = QCoreApplication::translate("Quillon", "Impossibile scrivere le righe di questo risultato: %1.").arg(reason);
    return target;
}

} // namespace

namespace {

// Reading past the end gives an empty symbol, which answers false to is, isSymbol and
// isIdentifier, so the parsers can look at i + 1 without checking the size. It is static because a
// reference to it is returned.
const Token &tokenAt(const QList<Token> &t, qsizetype k)
{
    static const Token end{Token::Symbol, QString()};
    return k < t.size() ? t.at(k) : end;
}

// The field list from i on: "*" or plain column names, possibly qualified. Leaves i at FROM and
// returns nothing, or returns why the list is not one of columns.
QString skipFieldList(const QList<Token> &t, qsizetype &i)
{
    const auto at = [&](qsizetype k) -> const Token & { return tokenAt(t, k); };
    if (at(i).isSymbol(QLatin1Char('*'))) {
        ++i;
        return {};
    }
    for (;;) {
        if (!at(i).isIdentifier() || at(i).is("FROM"))
            return QCoreApplication::translate("Quillon", "l'elenco dei campi contiene espressioni");
        ++i;
        while (at(i).isSymbol(QLatin1Char('.'))) {
            if (at(i + 1).isIdentifier() || at(i + 1).isSymbol(QLatin1Char('*')))
                i += 2;
            else
                return QCoreApplication::translate("Quillon", "l'elenco dei campi contiene espressioni");
        }
        if (at(i).isSymbol(QLatin1Char(','))) {
            ++i;
            continue;
        }
        if (at(i).is("FROM"))
            return {};
        // Reached when a name is followed by something else: the parenthesis of COUNT(*), the plus
        // of a + 1, or an alias.
        return QCoreApplication::translate("Quillon", "l'elenco dei campi contiene espressioni o alias");
    }
}

} // namespace

// One index moves through the tokens, each stage leaving it at the first token it did not take.
// For "SELECT id FROM s.t x WHERE id = 1;" the semicolon is dropped, the field list, s.t and the
// alias x are passed, WHERE is accepted, and the table is s.t.
UpdateTarget findUpdateTarget(const QString &selectText)
{
    QList<Token> t;
    if (!tokenize(selectText, t))
        return refuse(QCoreApplication::translate("Quillon", "il testo dell'istruzione non è completo"));
    while (!t.isEmpty() && t.last().isSymbol(QLatin1Char(';')))
        t.removeLast();
    qsizetype i = 0;
    const auto at = [&](qsizetype k) -> const Token & { return tokenAt(t, k); };
    if (!at(i).is("SELECT"))
        return refuse(QCoreApplication::translate("Quillon", "non è una SELECT"));
    ++i;
    if (at(i).is("DISTINCT"))
        return refuse(QCoreApplication::translate("Quillon", "una SELECT DISTINCT non corrisponde a righe della tabella"));
    if (at(i).is("ALL"))
        ++i;
    // A number has to follow, so a column called first still counts as a field: "FIRST 10 SKIP 20"
    // moves i by four, "SELECT first, id" by none.
    while ((at(i).is("TOP") || at(i).is("FIRST") || at(i).is("SKIP")) && at(i + 1).kind == Token::Number)
        i += 2;

    if (const QString reason = skipFieldList(t, i); !reason.isEmpty())
        return refuse(reason);
    // Needed for the bare star, after which skipFieldList returns without checking what follows:
    // "SELECT *, id FROM t" is turned away here.
    if (!at(i).is("FROM"))
        return refuse(QCoreApplication::translate("Quillon", "manca la clausola FROM"));
    ++i;

    if (!at(i).isIdentifier() || isReserved(at(i)))
        return refuse(QCoreApplication::translate("Quillon", "la clausola FROM non nomina una tabella"));
    QStringList parts{at(i).text};
    ++i;
    while (at(i).isSymbol(QLatin1Char('.')) && at(i + 1).isIdentifier()) {
        parts.append(at(i + 1).text);
        i += 2;
    }
    if (parts.size() > 3)
        return refuse(QCoreApplication::translate("Quillon", "la clausola FROM non nomina una tabella"));
    if (at(i).is("AS"))
        ++i;
    if (at(i).isIdentifier() && !isReserved(at(i)))
        ++i;  // alias

    // Stops at the comma of "FROM a, b", at JOIN and at the parenthesis of a function call, none
    // of which is a clause. Running out of tokens is fine, as the SELECT may end with its table.
    if (i < t.size() && !isClauseAfterFrom(at(i)))
        return refuse(QCoreApplication::translate("Quillon", "l'istruzione non legge da una sola tabella"));

    // Set operations and grouping count at depth 0 alone, so a subquery in the WHERE may use them.
    // A semicolon is refused at any depth: the trailing ones are gone, so one found here has more
    // text behind it.
    int depth = 0;
    for (; i < t.size(); ++i) {
        const Token &tok = at(i);
        if (tok.isSymbol(QLatin1Char('(')))
            ++depth;
        else if (tok.isSymbol(QLatin1Char(')')))
            --depth;
        else if (tok.isSymbol(QLatin1Char(';')))
            return refuse(QCoreApplication::translate("Quillon", "il testo contiene più di un'istruzione"));
        else if (depth == 0
                 && (tok.is("UNION") || tok.is("INTERSECT") || tok.is("EXCEPT") || tok.is("MINUS") || tok.is("GROUP")
                     || tok.is("HAVING") || tok.is("WINDOW")))
            return refuse(QCoreApplication::translate("Quillon", "le righe del risultato non corrispondono a righe della tabella"));
    }
    UpdateTarget target;
    target.table = parts.join(QLatin1Char('.'));
    return target;
}

// Looser than findUpdateTarget: expressions, aliases and text that cannot be split into tokens
// give an empty answer, meaning no objection. Words and commas inside parentheses are skipped, so
// the FROM in EXTRACT(YEAR FROM d) does not open the table list.
QString rowShapeRefusal(const QString &selectText)
{
    QList<Token> t;
    if (!tokenize(selectText, t))
        return {};
    int depth = 0;
    // Between the top level's FROM and its next clause: a join there (even of a table with itself,
    // which the origins cannot tell from one table) pairs rows, so a row of the result is not a row
    // of the table.
    bool inFromList = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token &tok = t.at(i);
        if (tok.isSymbol(QLatin1Char('('))) {
            ++depth;
        } else if (tok.isSymbol(QLatin1Char(')'))) {
            --depth;
        } else if (depth != 0) {
            continue;
        } else if ((tok.is("SELECT") && i + 1 < t.size() && t.at(i + 1).is("DISTINCT")) || tok.is("GROUP")
                   || tok.is("HAVING") || tok.is("UNION") || tok.is("INTERSECT") || tok.is("EXCEPT")
                   || tok.is("MINUS")) {
            return QCoreApplication::translate("Quillon", "Le righe del risultato non corrispondono una a una a righe della tabella "
                                  "(DISTINCT, GROUP BY o UNION): il risultato non è modificabile.");
        } else if (tok.is("FROM")) {
            inFromList = true;
        } else if (inFromList && isClauseAfterFrom(tok)) {
            // Closes the list, so that the comma in "ORDER BY a, b" is not taken for a second
            // table.
            inFromList = false;
        } else if (inFromList && (tok.is("JOIN") || tok.isSymbol(QLatin1Char(',')))) {
            return QCoreApplication::translate("Quillon", "Il risultato unisce più tabelle, o più copie di una tabella: non è modificabile.");
        }
    }
    return {};
}

// "42" in an integer field becomes a 64-bit number, but 9223372036854775808 overflows and stays
// text. A boolean spelt "TRUE" stays text too, since the comparison is case-sensitive. Other kinds
// are bound as text, so a decimal keeps its digits.
QVariant boundValue(const FieldInfo &field, const QString &text, bool isNull)
{
    if (isNull)
        return QVariant();
    bool ok = false;
    switch (field.kind) {
    case FieldKind::Integer: {
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            return value;
        break;
    }
    case FieldKind::Boolean:
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        break;
    default:
        break;
    }
    return text;
}

namespace {

// Appends the WHERE and returns whether it compares every field.
bool appendWhere(QString &sql, QList<QVariant> &values, const FieldList &fields, const QList<QVariant> &original,
                 const Quote &quote, const SameValue &same, const Locate &locate = {})
{
    // For an id of 7, a NULL note and a binary picture, without same, this gives "WHERE id = ? AND
    // note IS NULL", binds 7 and returns false because the picture is left out.
    QStringList terms;
    bool every = true;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldInfo &field = fields.at(i);
        const QString column = quote(field.name);
        const QVariant &value = original.value(i);
        // In SQL an equals sign is never true for NULL, so it gets its own test and binds nothing.
        // Past the end of a short list, value(i) yields a null QVariant, which lands here as well.
        if (value.isNull()) {
            terms.append(column + QStringLiteral(" IS NULL"));
            continue;
        }
        QString condition;
        // same receives the value list so that it can add what its condition binds; an empty
        // condition leaves the field out.
        if (same) {
            condition = same(column, field, value, values);
        } else if (field.kind != FieldKind::Binary) {
            condition = column + QStringLiteral(" = ?");
            values.append(value);
        }
        if (condition.isEmpty())
            every = false;
        else
            terms.append(condition);
    }
    if (terms.isEmpty())
        return every;
    const QString condition = terms.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" WHERE ") + (locate ? locate(condition) : condition);
    return every;
}

// NULL differs from an empty text; otherwise the text forms decide, so the number 7 equals "7",
// while "1.0" and "1.00" differ and get written.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

} // namespace

// One marker and one value per field, a null QVariant where values is shorter, so the two counts
// stay equal. The table name goes in as given; field names pass through quote.
BoundStatement buildInsert(const QString &table, const FieldList &fields, const QList<QVariant> &values,
                           const Quote &quote)
{
    BoundStatement st;
    QStringList names;
    QStringList markers;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        names.append(quote(fields.at(i).name));
        markers.append(QStringLiteral("?"));
        st.values.append(values.value(i));
    }
    st.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    return st;
}

// With original 7 and 'a', new values 7 and 'b', writeAll set and no same, this gives "SET id =
// id, note = ? WHERE id = ? AND note = ?", binding b, 7, a. If there is nothing to assign, sql
// stays empty, which the caller has to check.
BoundStatement buildUpdate(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const QList<QVariant> &values, bool writeAll, const Quote &quote, const SameValue &same,
                           const QString &limit, const Locate &locate)
{
    BoundStatement st;
    QStringList assignments;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString column = quote(fields.at(i).name);
        if (!sameValue(original.value(i), values.value(i))) {
            assignments.append(column + QStringLiteral(" = ?"));
            st.values.append(values.value(i));
        } else if (writeAll && fields.at(i).kind != FieldKind::Binary) {
            // What was read may be a rounded text of what is stored (a FLOAT's six digits, a
            // driver's fifteen): a field the user left alone is written from its own stored value.
            assignments.append(column + QStringLiteral(" = ") + column);
        }
    }
    if (assignments.isEmpty())
        return st;  // nothing to write
    st.sql = QStringLiteral("UPDATE %1 SET %2").arg(table, assignments.join(QStringLiteral(", ")));
    st.comparesEveryField = appendWhere(st.sql, st.values, fields, original, quote, same, locate);
    // Nothing is put in between, so limit has to bring its own leading space.
    st.sql += limit;
    return st;
}

// When comparesEveryField comes back false, rows that differ only in a field left out of the WHERE
// match too.
BoundStatement buildDelete(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const Quote &quote, const SameValue &same, const QString &limit, const Locate &locate)
{
    BoundStatement st;
    st.sql = QStringLiteral("DELETE FROM %1").arg(table);
    st.comparesEveryField = appendWhere(st.sql, st.values, fields, original, quote, same, locate);
    st.sql += limit;
    return st;
}

// expressions runs parallel to fields, an empty entry meaning not asked. Result columns follow the
// asked ones alone: with entries at 1 and 3, they come back as columns 0 and 1.
BoundStatement buildStoredTexts(const QString &table, const FieldList &fields, const QList<QVariant> &values,
                                const QStringList &expressions, const Quote &quote, const SameValue &same)
{
    BoundStatement st;
    QStringList asked;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!expressions.value(i).isEmpty())
            asked.append(expressions.at(i));
    }
    if (asked.isEmpty())
        return st;
    // Found by every value written, the asked ones too, compared as the column stores them: rows
    // that match hold the very same values, so they read as one (DISTINCT) however many twins the
    // row has, and a row that merely shares the other fields is never taken for it.
    st.sql = QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(asked.join(QStringLiteral(", ")), table);
    appendWhere(st.sql, st.values, fields, values, quote, same);
    return st;
}

// Takes neither limit nor locate, so two identical rows count as 2.
BoundStatement buildCount(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                          const Quote &quote, const SameValue &same)
{
    BoundStatement st;
    st.sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    appendWhere(st.sql, st.values, fields, original, quote, same);
    return st;
}

} // namespace dal
