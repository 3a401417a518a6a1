#pragma once

#include "dal/paramlist.h"

#include <QString>

namespace dal {

// Refusals of connection-field values a client library or driver cannot carry as they are: a
// value it would cut short or read as further settings must never reach it. Each throws
// DbError(Connection) with a message naming the field as the connection tab labels it, and never
// quoting the value (it may be the password).

// The label of a parameter line's field ("User_Name" is "Utente").
QString fieldLabel(const QString &param);

// Every field: the client libraries take C strings, so a NUL would end the value there.
void refuseNulCharacters(const ParamList &params);
// A character the driver's own syntax reads as the end of the value.
void refuseCharacter(const ParamList &params, const QString &param, QChar character, const QString &driver);
// A character the client library reads as a separator of several values (libpq's ',' between
// hosts and ports, which makes it try each listed server in turn).
void refuseListSeparator(const ParamList &params, const QString &param, QChar character, const QString &client);
// More UTF-16 code units than the driver passes on; it would drop the rest without a word.
void refuseLongerThan(const ParamList &params, const QString &param, qsizetype units, const QString &driver);

} // namespace dal
