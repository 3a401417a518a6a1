#pragma once

#include "dal/fieldinfo.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace dal::my {

// The update path's test that a column of a MariaDB or MySQL row still holds the value read, for
// the native connection and for ODBC to those servers alike (see Backend::sameValueCondition).
// The server's '=' is looser than the value: the default collations take 'abc', 'ABC', 'àbc' and
// 'abc  ' for one another, a FLOAT read as 0.1 is never equal to the number 0.1, and a DECIMAL
// compared with a bound text is compared as a double. The value may also be one just written, which
// the column keeps in a form of its own: it is compared as the column stores it.
QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                           QList<QVariant> &values);
// Whether that condition holds for the stored value alone (Backend::sameValueIsExact). A FLOAT is
// read as six digits, which stand for several stored values; a DOUBLE's text and a DECIMAL's are
// exact.
bool sameValueIsExact(const FieldInfo &field);

// How a DECIMAL, FLOAT or DOUBLE is read back as the server's own text of it; empty for other kinds.
QString storedTextExpression(const QString &quotedColumn, const FieldInfo &field);

} // namespace dal::my
