#pragma once

#include "dal/fieldinfo.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace dal::pg {

// How a value's text from the server becomes the layer's text.
enum class Conversion : unsigned char {
    None,     // the server's own text is already the layer's form
    Boolean,  // "t"/"f" become "true"/"false"
    Bytea,    // "\x0aff" loses its "\x" prefix; the older escape format is turned into hex
};

struct ColumnType
{
    FieldKind kind = FieldKind::Other;
    int size = 0;        // characters of a text type, 0 when unbounded or not text
    int precision = -1;  // digits of an exact numeric, -1 when not declared
    int scale = -1;
    Conversion conversion = Conversion::None;
};

// The layer's view of a column from its type OID and type modifier (PQftype, PQfmod or
// pg_attribute.atttypid/atttypmod). Text declared longer than maxStringSize, and text without a
// declared length, is LongText.
ColumnType columnType(unsigned int typeOid, int typmod, int maxStringSize);

// One row of those condition finds in table, by its ctid (Backend::oneRowOf), locked so that no
// one changes it between the choice and the write. A ctid is unique only within one relation: the
// tableoid keeps a row of an inheriting table or partition apart from its namesake elsewhere.
QString oneRowOf(const QString &table, const QString &condition);

// A text column's value compared by its characters: under a nondeterministic collation (an ICU
// one blind to case or accents) '=' alone finds 'ABC' for 'abc', and would miss another user's
// change of case. Empty for other kinds. Appends its values to values.
QString sameTextCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                          QList<QVariant> &values);

// same (the column's sameValueCondition), tightened for a number to the server's own text of it:
// '=' finds 1.50 for 1.5 (Backend::shownValueCondition). Appends its value to values.
QString shownValueCondition(const QString &same, const QString &quotedColumn, const FieldInfo &field,
                            const QVariant &original, QList<QVariant> &values);

} // namespace dal::pg
