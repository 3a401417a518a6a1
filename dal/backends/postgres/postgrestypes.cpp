/*
 * Maps a column's type OID and modifier to the layer's kind, size, precision, scale and
 * conversion, and builds SQL conditions that find a row again by its values. The mapping is a
 * single switch, in which the text types go through one helper that weighs their length against
 * the caller's limit. The condition builders write ? placeholders and append the values to the
 * caller's list in the same order, so text and list must grow together.
 */
#include "dal/backends/postgres/postgrestypes.h"

namespace dal::pg {

namespace {

// Type OIDs fixed by the server's catalogue (pg_type.dat); they never change between versions.
enum : unsigned int {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    JsonOid = 114,
    XmlOid = 142,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
    CstringOid = 2275,
    UuidOid = 2950,
    JsonbOid = 3802,
    Xid8Oid = 5069,
};

constexpr int VarHeaderSize = 4;  // the server adds it to char/varchar/numeric modifiers
constexpr int NameLength = 63;    // NAMEDATALEN - 1
constexpr int UuidLength = 36;

// The declared length is kept in size even when it is over the limit: text(300, 255) gives
// LongText with size 300, while text(0, 255) gives LongText with size 0.
ColumnType text(int declaredLength, int maxStringSize)
{
    ColumnType type;
    type.size = declaredLength > 0 ? declaredLength : 0;
    type.kind = (declaredLength > 0 && declaredLength <= maxStringSize) ? FieldKind::Text : FieldKind::LongText;
    return type;
}

} // namespace

QString oneRowOf(const QString &table, const QString &condition)
{
    // When condition finds no row the subquery yields NULL, the comparison is not true and nothing
    // is written. Both arguments go in with one arg call, so a %1 inside the table name or
    // condition is not substituted again.
    return QStringLiteral("(tableoid, ctid) = (SELECT tableoid, ctid FROM %1 WHERE %2 LIMIT 1 FOR UPDATE)").arg(table, condition);
}

QString sameTextCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                          QList<QVariant> &values)
{
    if ((field.kind != FieldKind::Text && field.kind != FieldKind::LongText) || original.typeId() != QMetaType::QString)
        return {};
    // The column's own '=' first, so that an index on it still finds the row.
    values << original << original;
    return QStringLiteral("(%1 = ? AND %1 COLLATE \"C\" = ?)").arg(quotedColumn);
}

QString shownValueCondition(const QString &same, const QString &quotedColumn, const FieldInfo &field,
                            const QVariant &original, QList<QVariant> &values)
{
    if (field.kind != FieldKind::Float || original.typeId() != QMetaType::QString)
        return same;
    // The condition in same comes first in the text, so its values must already be in the list
    // when this one is appended.
    values << original;
    return QStringLiteral("(%1 AND CAST(%2 AS TEXT) = ?)").arg(same, quotedColumn);
}

ColumnType columnType(unsigned int typeOid, int typmod, int maxStringSize)
{
    ColumnType type;
    switch (typeOid) {
    case BoolOid:
        type.kind = FieldKind::Boolean;
        type.conversion = Conversion::Boolean;
        break;
    case ByteaOid:
        type.kind = FieldKind::Binary;
        type.conversion = Conversion::Bytea;
        break;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case XidOid:
    case CidOid:
    case Xid8Oid:
        type.kind = FieldKind::Integer;
        break;
    case Float4Oid:
    case Float8Oid:
        type.kind = FieldKind::Float;
        break;
    case NumericOid:
        type.kind = FieldKind::Float;
        // An undeclared numeric has modifier -1 and keeps precision and scale at -1. For
        // numeric(10,2) the modifier is 655366: less 4 it is 655362, whose high half is 10 and low
        // bits 2. A scale of -2 is stored as 2046, which the xor turns into 1022 and the
        // subtraction into -2.
        if (typmod >= VarHeaderSize) {
            const int packed = typmod - VarHeaderSize;
            type.precision = (packed >> 16) & 0xffff;
            type.scale = ((packed & 0x7ff) ^ 1024) - 1024;  // an 11-bit signed scale since version 15
        }
        break;
    case CharOid:
        type = text(1, maxStringSize);
        break;
    case NameOid:
        type = text(NameLength, maxStringSize);
        break;
    case UuidOid:
        type = text(UuidLength, maxStringSize);
        break;
    case BpcharOid:
    case VarcharOid:
        // varchar(20) arrives with modifier 24 and gives 20; without a length the modifier is -1,
        // which gives 0 and so LongText.
        type = text(typmod >= VarHeaderSize ? typmod - VarHeaderSize : 0, maxStringSize);
        break;
    case TextOid:
    case UnknownOid:
    case CstringOid:
    case JsonOid:
    case JsonbOid:
    case XmlOid:
        type = text(0, maxStringSize);
        break;
    case DateOid:
        type.kind = FieldKind::Date;
        break;
    case TimeOid:
    case TimeTzOid:
        type.kind = FieldKind::Time;
        break;
    case TimestampOid:
    case TimestampTzOid:
        type.kind = FieldKind::DateTime;
        break;
    default:
        type.kind = FieldKind::Other;
        break;
    }
    return type;
}

} // namespace dal::pg
