/*
 * Turns the diagnostic records held by an ODBC handle into a DbError. errorFrom collects them
 * through diagnostics, has messageOf join their texts and mask the password, and takes the
 * SQLSTATE from the first record. ODBC discards a handle's records at the next call on it, so the
 * error must be built before the handle is used again.
 */
#include "dal/backends/odbc/odbctypes.h"

#include "dal/backends/odbc/odbclibrary.h"
#include "dal/secrets.h"

#include <QRegularExpression>

namespace dal::odbc {

QList<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<Diagnostic> records;
    if (!handle)
        return records;
    // Records are numbered from 1; the cap ends the loop even if a driver never reports
    // SQL_NO_DATA.
    for (SQLSMALLINT record = 1; record <= 20; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        // Ask for the length first: some drivers write long messages.
        SQLRETURN rc = odbc::api().getDiagRecW(handleType, handle, record, state, &nativeError, nullptr, 0, &length);
        if (rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE || rc == SQL_ERROR)
            break;
        // One unit more for the terminator: a length of 40 gets a buffer of 41.
        QList<SQLWCHAR> message(qsizetype(length) + 1, 0);
        rc = odbc::api().getDiagRecW(handleType, handle, record, state, &nativeError, message.data(),
                            SQLSMALLINT(message.size()), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        Diagnostic diag;
        diag.state = fromWide(state, 5);
        diag.nativeError = nativeError;
        // The second call reports the length anew, so it is held to what the buffer can contain.
        diag.text = fromWide(message.constData(), qMin<qsizetype>(length, message.size() - 1)).trimmed();
        records.append(diag);
    }
    return records;
}

QString scrubPassword(QString text, const QString &password)
{
    return maskSecret(std::move(text), password);
}

QString messageOf(const QList<Diagnostic> &records, const QString &password)
{
    QStringList lines;
    for (const Diagnostic &record : records) {
        if (!record.text.isEmpty() && !lines.contains(record.text))
            lines.append(record.text);
    }
    return scrubPassword(lines.join(QLatin1Char('\n')), password);
}

DbError errorFrom(DbError::Kind kind, SQLSMALLINT handleType, SQLHANDLE handle, const QString &password,
                  const QString &fallback)
{
    const QList<Diagnostic> records = diagnostics(handleType, handle);
    QString message = messageOf(records, password);
    if (message.isEmpty())
        message = fallback;
    const QString state = records.isEmpty() ? QString() : records.first().state;
    // Only a Statement error changes kind: 08S01 turns it into Connection, 42000 does not.
    if (kind == DbError::Kind::Statement && state.startsWith(QLatin1String("08")))
        kind = DbError::Kind::Connection;
    return DbError(kind, message, state);
}

} // namespace dal::odbc
