#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace dal {

// A dotted name as SQL would read it ("s2"."My Table", s2.t, `db`.`a``b`), split into its parts
// with the quotes removed and doubled quote characters made single. Unquoted parts are folded to
// lower case when the engine does so (PostgreSQL). Empty when the text is not a well-formed name.
QStringList splitQualifiedName(const QString &text, QChar quote, bool foldUnquoted);

// WellFormed: as above. AsTyped: nothing is refused; text outside quotes is kept as it is, blanks
// included, a quote left open runs to the end, and there is always at least one part (possibly
// empty), for a name the user typed that a catalogue call looks up as it stands.
enum class NameReading { WellFormed, AsTyped };
// quotes: the characters that open a quoted part; '[' closes with ']', any other with itself.
QStringList splitQualifiedName(const QString &text, QStringView quotes, bool foldUnquoted, NameReading reading);

// The layer's own statements mark values with '?'; PostgreSQL wants $1, $2, ... A '?' inside a
// quoted literal (dollar-quoted too), a quoted identifier or a comment is left alone.
QByteArray numberedPlaceholders(const QByteArray &sql, int *count = nullptr);

// TransactSql: SQL Server's reading: no backslash escapes, [bracketed] names, nested block comments.
enum class SqlDialect { PostgreSQL, MySQL, TransactSql };

// True when the text holds one statement: no semicolon outside quotes and comments is followed by
// anything but blanks and comments. When unsure (an unterminated quote) it says false.
bool isSingleStatement(const QByteArray &sql, SqlDialect dialect);

// The words of each statement of the text, outside quotes and comments, upper-cased, in order
// ("SET SESSION TRANSACTION READ ONLY" gives SET, SESSION, TRANSACTION, READ, ONLY; "@@tx_read_only"
// gives TX_READ_ONLY). The text is read both with and without backslash escapes in quoted strings,
// since the server's setting may say either, and the statements of the two readings are joined, so
// a word the server could see as code is never missed; MySQL's executable comments count as code.
// nullopt when a quote or a dollar quote never closes.
std::optional<QList<QStringList>> statementWords(const QByteArray &sql, SqlDialect dialect);

} // namespace dal
