/*
 * Turns libpq failures into classified DbError values. A failed result goes through resultError,
 * which reads its diagnostic fields; connectionError works from the connection alone. Both pass
 * the text through serverMessage with the password, and neither clears the result or closes the
 * connection.
 */
#include "dal/backends/postgres/postgressession.h"

#include "dal/backends/servermessage.h"

namespace dal::pg {

namespace {
constexpr char QueryCanceled[] = "57014";
} // namespace

bool Session::linkBroken() const
{
    return !conn || api->status(conn) == CONNECTION_BAD;
}

DbError Session::connectionError() const
{
    const QString text = conn ? QString::fromUtf8(api->errorMessage(conn)) : QString();
    return DbError(DbError::Kind::Connection, serverMessage(text, password));
}

DbError Session::resultError(const PGresult *result) const
{
    // A field the result lacks comes back null. The strings belong to the result, so they are
    // copied into QStrings before the caller clears it.
    const char *state = api->resultErrorField(result, PG_DIAG_SQLSTATE);
    const char *severity = api->resultErrorField(result, PG_DIAG_SEVERITY);
    const char *primary = api->resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char *detail = api->resultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    const char *hint = api->resultErrorField(result, PG_DIAG_MESSAGE_HINT);
    const QString code = QString::fromLatin1(state ? state : "");

    QString text;
    if (primary) {
        // The caret and "LINE n:" lines of the full message make no sense once on one line.
        text = QString::fromUtf8(primary);
        if (severity)
            text.prepend(QString::fromUtf8(severity) + QStringLiteral(": "));
        if (detail)
            text += QStringLiteral(" DETAIL: ") + QString::fromUtf8(detail);
        if (hint)
            text += QStringLiteral(" HINT: ") + QString::fromUtf8(hint);
    } else {
        text = QString::fromUtf8(api->resultErrorMessage(result));
        if (text.trimmed().isEmpty() && conn)
            text = QString::fromUtf8(api->errorMessage(conn));
    }
    text = serverMessage(text, password);

    // Tested before the code, so a 57014 on a dead link is still a Connection error.
    if (linkBroken())
        return DbError(DbError::Kind::Connection, text, code);
    // PostgreSQL also reports 57014 for a statement timeout, hence the check of the flag.
    if (code == QLatin1String(QueryCanceled) && cancelRequested.load())
        return DbError(DbError::Kind::Cancelled, operationAbortedText(), code);
    return DbError(DbError::Kind::Statement, text, code);
}

} // namespace dal::pg
