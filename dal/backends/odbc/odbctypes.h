#pragma once

#include "dal/dberror.h"

#include <QList>
#include <QString>

#include <sql.h>
#include <sqlext.h>

// Small pieces shared by the ODBC backend, its catalogue and the data-source list: UTF-16 text
// across the API, diagnostics turned into messages, and the password kept out of every message.
namespace dal::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC is expected to use UTF-16 SQLWCHAR");

inline SQLWCHAR *wide(const QString &text)
{
    // The API takes non-const pointers for input strings it never writes.
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())));
}

inline QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

struct Diagnostic
{
    QString state;
    qint32 nativeError = 0;
    QString text;
};

QList<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The records' texts, one a line, with the password hidden wherever it appears (see maskSecret):
// drivers echo connection strings in their messages.
QString messageOf(const QList<Diagnostic> &records, const QString &password = {});
QString scrubPassword(QString text, const QString &password);

// A DbError from the diagnostics of a handle; the kind becomes Connection when the SQLSTATE
// says the link itself failed (class 08), so the owner can reconnect.
DbError errorFrom(DbError::Kind kind, SQLSMALLINT handleType, SQLHANDLE handle, const QString &password,
                  const QString &fallback);

} // namespace dal::odbc
