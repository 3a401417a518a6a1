/*
 * Decides from the words of a text whether it may run in read-only mode, and returns either a
 * message for the user or an empty string. Each engine's function picks a dialect and a rule; the
 * shared walk splits the text into statements with statementWords, applies the rule to each and
 * turns the first offending word into the message. Words are compared whole and with exact case
 * against upper-case lists, so the rules count on receiving them in upper case. Nothing here talks
 * to a server: the caller must ask before sending the text.
 */
#include "dal/backends/readonlytext.h"

#include "dal/backends/sqltext.h"

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <optional>

namespace dal {

namespace {

QString unreadable()
{
    return QCoreApplication::translate("Quillon", "Read only: il testo ha un apice non chiuso e non si può stabilire che non scriva. "
                          "Nulla è stato eseguito.");
}

QString refused(const QString &word)
{
    // The word is filled in after the translation lookup, so every translation must keep the %1.
    return QCoreApplication::translate("Quillon", "Read only: %1 non è ammesso in sola lettura. Nulla è stato eseguito; per scrivere usa "
                          "Exec.")
        .arg(word);
}

// The first word a statement may not hold, by rule; the whole text's message.
QString firstRefusal(const QByteArray &sql, SqlDialect dialect, const std::function<QString(const QStringList &)> &rule)
{
    // No value means the text could not be split into words, and it is refused because no rule can
    // be applied to it. An empty list passes.
    const std::optional<QList<QStringList>> statements = statementWords(sql, dialect);
    if (!statements)
        return unreadable();
    // One refused statement refuses the whole text, even when those before it are harmless: in
    // PostgreSQL "SELECT 1; COMMIT" is refused for COMMIT, and the SELECT does not run either.
    for (const QStringList &words : *statements) {
        const QString word = rule(words);
        if (!word.isEmpty())
            return refused(word);
    }
    return {};
}

// A statement that must begin with one of reads and hold none of forbidden: the word that breaks
// the rule, or nothing.
QString readsOnlyWith(const QStringList &words, const QStringList &reads, const QStringList &forbidden)
{
    // A statement without words has nothing to run, so it passes instead of failing the test on
    // its first word.
    if (words.isEmpty())
        return {};
    if (!reads.contains(words.first()))
        return words.first();
    // The opening word alone proves little, since WITH can lead into a DELETE and SET can change
    // the transaction, so the forbidden words are looked for at every position.
    for (const QString &word : words) {
        if (forbidden.contains(word))
            return word;
    }
    return {};
}

} // namespace

QString postgresReadOnlyRefusal(const QByteArray &sql)
{
    return firstRefusal(sql, SqlDialect::PostgreSQL, [](const QStringList &words) -> QString {
        static const QStringList enders{QStringLiteral("COMMIT"), QStringLiteral("END"), QStringLiteral("ROLLBACK"),
                                        QStringLiteral("ABORT"), QStringLiteral("RELEASE")};
        if (words.isEmpty())
            return {};
        // Only the first word counts, so the END of a CASE expression passes. ROLLBACK TO a
        // savepoint is refused along with a plain ROLLBACK.
        if (enders.contains(words.first()))
            return words.first();
        // PREPARE also begins an ordinary prepared statement, which passes; the second word tells
        // the two apart. The size test must come before at(1).
        if (words.first() == QLatin1String("PREPARE") && words.size() > 1 && words.at(1) == QLatin1String("TRANSACTION"))
            return QStringLiteral("PREPARE TRANSACTION");
        return {};
    });
}

QString mariaDbReadOnlyRefusal(const QByteArray &sql)
{
    return firstRefusal(sql, SqlDialect::MySQL, [](const QStringList &words) -> QString {
        // SET is let in here for variables and narrowed by the list below: "SET TRANSACTION READ
        // WRITE" gets past the first word and is refused for TRANSACTION.
        static const QStringList reads{QStringLiteral("SELECT"),   QStringLiteral("WITH"), QStringLiteral("SHOW"),
                                       QStringLiteral("DESCRIBE"), QStringLiteral("DESC"), QStringLiteral("EXPLAIN"),
                                       QStringLiteral("VALUES"),   QStringLiteral("TABLE"), QStringLiteral("HELP"),
                                       QStringLiteral("DO"),       QStringLiteral("SET"),  QStringLiteral("USE")};
        // The two READ_ONLY names are needed beside TRANSACTION because a whole-word match on it
        // does not cover them. COMPLETION_TYPE is here because it changes what follows the end of
        // a transaction.
        static const QStringList forbidden{
            QStringLiteral("TRANSACTION"), QStringLiteral("TX_READ_ONLY"), QStringLiteral("TRANSACTION_READ_ONLY"),
            QStringLiteral("AUTOCOMMIT"),  QStringLiteral("STATEMENT"),    QStringLiteral("OUTFILE"),
            QStringLiteral("DUMPFILE"),    QStringLiteral("COMPLETION_TYPE")};
        return readsOnlyWith(words, reads, forbidden);
    });
}

QString sqliteReadOnlyRefusal(const QByteArray &sql)
{
    // SQLite reads its strings and comments as PostgreSQL does, without backslash escapes and
    // without dollar quotes; reading $ as a quote only makes the text look shorter, never hides a word.
    return firstRefusal(sql, SqlDialect::MySQL, [](const QStringList &words) -> QString {
        return words.contains(QStringLiteral("QUERY_ONLY")) ? QStringLiteral("PRAGMA query_only") : QString();
    });
}

QString sqlServerReadOnlyRefusal(const QByteArray &sql)
{
    // T-SQL needs no semicolon between statements, so a statement may begin at any word: the whole
    // text must start with a query and hold none of the words that begin or carry a write.
    return firstRefusal(sql, SqlDialect::TransactSql, [](const QStringList &words) -> QString {
        static const QStringList reads{QStringLiteral("SELECT"), QStringLiteral("WITH")};
        // "SELECT 1 DELETE FROM t" begins with a permitted word and is caught by DELETE. INTO is
        // listed because SELECT INTO creates a table.
        static const QStringList forbidden{
            QStringLiteral("INSERT"),       QStringLiteral("UPDATE"),     QStringLiteral("DELETE"),
            QStringLiteral("MERGE"),        QStringLiteral("INTO"),       QStringLiteral("EXEC"),
            QStringLiteral("EXECUTE"),      QStringLiteral("CREATE"),     QStringLiteral("ALTER"),
            QStringLiteral("DROP"),         QStringLiteral("TRUNCATE"),   QStringLiteral("GRANT"),
            QStringLiteral("REVOKE"),       QStringLiteral("DENY"),       QStringLiteral("BULK"),
            QStringLiteral("DBCC"),         QStringLiteral("BACKUP"),     QStringLiteral("RESTORE"),
            QStringLiteral("KILL"),         QStringLiteral("SHUTDOWN"),   QStringLiteral("RECONFIGURE"),
            QStringLiteral("BEGIN"),        QStringLiteral("COMMIT"),     QStringLiteral("ROLLBACK"),
            QStringLiteral("SAVE"),         QStringLiteral("OPENROWSET"), QStringLiteral("OPENQUERY"),
            QStringLiteral("OPENDATASOURCE"), QStringLiteral("WRITETEXT"), QStringLiteral("UPDATETEXT"),
            QStringLiteral("SEND"),         QStringLiteral("RECEIVE"),    QStringLiteral("NEXT"),
            QStringLiteral("ENABLE"),       QStringLiteral("DISABLE"),    QStringLiteral("USE")};
        return readsOnlyWith(words, reads, forbidden);
    });
}

QString unknownEngineReadOnlyRefusal(const QByteArray &sql)
{
    static const QStringList reads{QStringLiteral("SELECT"), QStringLiteral("WITH")};
    // With no engine rules to lean on, the list gathers write words from many SQL dialects and
    // accepts false alarms: a SELECT that calls the REPLACE function is refused too.
    static const QStringList forbidden{
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),   QStringLiteral("MERGE"),
        QStringLiteral("UPSERT"),   QStringLiteral("REPLACE"),   QStringLiteral("INTO"),     QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),  QStringLiteral("CALL"),      QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
        QStringLiteral("DROP"),     QStringLiteral("TRUNCATE"),  QStringLiteral("RENAME"),   QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),    QStringLiteral("DENY"),     QStringLiteral("BEGIN"),
        QStringLiteral("START"),    QStringLiteral("COMMIT"),    QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),  QStringLiteral("SET"),       QStringLiteral("LOCK"),     QStringLiteral("COPY"),
        QStringLiteral("LOAD"),     QStringLiteral("IMPORT"),    QStringLiteral("EXPORT"),   QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),   QStringLiteral("PRAGMA"),    QStringLiteral("VACUUM"),   QStringLiteral("NEXT"),
        QStringLiteral("NEXTVAL"),  QStringLiteral("GEN_ID"),    QStringLiteral("OPENROWSET"), QStringLiteral("OPENQUERY"),
        QStringLiteral("OPENDATASOURCE"), QStringLiteral("OUTFILE"), QStringLiteral("DUMPFILE"), QStringLiteral("USE")};
    // Which quotes and comments the engine reads is not known: the text is read in each way
    // known, and a word any of them sees as code counts.
    for (const SqlDialect dialect : {SqlDialect::PostgreSQL, SqlDialect::MySQL, SqlDialect::TransactSql}) {
        // A text that cannot be read in just one of the dialects is refused as well, since that
        // also yields a message. The lambda can use both lists without capturing them because they
        // are static.
        const QString refusal = firstRefusal(sql, dialect, [](const QStringList &words) {
            return readsOnlyWith(words, reads, forbidden);
        });
        if (!refusal.isEmpty())
            return refusal;
    }
    // Reached only when all three readings found nothing to refuse.
    return {};
}

QString readOnlyOpenTransactionText()
{
    // Supplies the message alone; whether a transaction is open is for the caller to find out.
    return QCoreApplication::translate("Quillon", "Read only: è aperta una transazione iniziata con Exec. Concludila con Exec (COMMIT o "
                          "ROLLBACK) prima di usare Open. Nulla è stato eseguito.");
}

} // namespace dal
