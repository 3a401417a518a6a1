/*
 * Maps MariaDB column types to the layer's field kind, text size and value conversion, by two
 * routes. columnType() starts from the metadata of a query result, declaredType() from the type
 * name and length in the catalogue. Both build their answers through text() and simple(), so the
 * Text or LongText decision is made in one place. The two mappings must agree: a type added to one
 * normally needs its counterpart in the other.
 */
#include "dal/backends/mariadb/mariadbtypes.h"

#include <climits>

namespace dal::my {

namespace {

// Tells bytes from characters where the protocol uses one type code for both, as with BLOB and
// TEXT.
constexpr unsigned int BinaryCharset = 63;

// A length that is zero, negative or beyond INT_MAX becomes size 0, meaning unknown, and gives
// LongText. With maxStringSize 255, 100 characters give Text of size 100, while 300 give LongText
// that still keeps size 300.
ColumnType text(qint64 characters, int maxStringSize)
{
    ColumnType type;
    type.size = characters > 0 && characters <= INT_MAX ? int(characters) : 0;
    type.kind = (type.size > 0 && type.size <= maxStringSize) ? FieldKind::Text : FieldKind::LongText;
    return type;
}

ColumnType simple(FieldKind kind, Conversion conversion = Conversion::None)
{
    ColumnType type;
    type.kind = kind;
    type.conversion = conversion;
    return type;
}

} // namespace

ColumnType columnType(const Api &api, const MYSQL_FIELD &field, int maxStringSize)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return simple(FieldKind::Integer);
    case MYSQL_TYPE_BIT:
        return simple(FieldKind::Integer, Conversion::Bits);
    // Exact decimals share the Float kind with real floating-point types, but without a conversion
    // their digits stay as the server wrote them.
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return simple(FieldKind::Float);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return simple(FieldKind::Date);
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return simple(FieldKind::Time);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return simple(FieldKind::DateTime);
    case MYSQL_TYPE_GEOMETRY:
        return simple(FieldKind::Binary, Conversion::Hex);
    // Length 0 forces LongText, whatever width the server reports.
    case MYSQL_TYPE_JSON:
        return text(0, maxStringSize);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        if (field.charsetnr == BinaryCharset)
            return simple(FieldKind::Binary, Conversion::Hex);
        return text(0, maxStringSize);
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET: {
        if (field.charsetnr == BinaryCharset)
            return simple(FieldKind::Binary, Conversion::Hex);
        const MARIADB_CHARSET_INFO *charset = api.charsetByNumber(field.charsetnr);
        // A VARCHAR(50) sent as utf8mb4 reports 200 bytes, and 200 / 4 = 50 characters. For an
        // unknown character set the divisor is 1, which avoids dividing by zero and leaves the
        // size in bytes.
        const unsigned int bytesPerChar = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
        return text(qint64(field.length / bytesPerChar), maxStringSize);
    }
    default:
        return simple(FieldKind::Other);
    }
}

// Names are compared in lower case and without a length or modifiers, so "varchar" matches but
// "varchar(50)" would fall through to Other.
ColumnType declaredType(const QString &dataType, qint64 characterLength, int maxStringSize)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("tinyint") || t == QLatin1String("smallint") || t == QLatin1String("mediumint")
        || t == QLatin1String("int") || t == QLatin1String("bigint") || t == QLatin1String("year"))
        return simple(FieldKind::Integer);
    if (t == QLatin1String("bit"))
        return simple(FieldKind::Integer, Conversion::Bits);
    if (t == QLatin1String("decimal") || t == QLatin1String("float") || t == QLatin1String("double"))
        return simple(FieldKind::Float);
    if (t == QLatin1String("date"))
        return simple(FieldKind::Date);
    if (t == QLatin1String("time"))
        return simple(FieldKind::Time);
    if (t == QLatin1String("datetime") || t == QLatin1String("timestamp"))
        return simple(FieldKind::DateTime);
    // The suffix test covers tinyblob, mediumblob and longblob; the "multi" prefix covers
    // multipoint, multilinestring and multipolygon.
    if (t == QLatin1String("binary") || t == QLatin1String("varbinary") || t.endsWith(QLatin1String("blob"))
        || t == QLatin1String("geometry") || t == QLatin1String("point") || t == QLatin1String("linestring")
        || t == QLatin1String("polygon") || t.startsWith(QLatin1String("multi"))
        || t == QLatin1String("geometrycollection"))
        return simple(FieldKind::Binary, Conversion::Hex);
    // The catalogue's length is ignored here, so these types become LongText even when it is
    // small, as in columnType().
    if (t.endsWith(QLatin1String("text")) || t == QLatin1String("json") || t == QLatin1String("longtext"))
        return text(0, maxStringSize);
    // This length is already in characters, so it is not divided as in columnType().
    if (t == QLatin1String("char") || t == QLatin1String("varchar") || t == QLatin1String("enum")
        || t == QLatin1String("set"))
        return text(characterLength, maxStringSize);
    // Types with a fixed text form and no declared length.
    if (t == QLatin1String("uuid"))
        return text(36, maxStringSize);
    // Eight groups of four hexadecimal digits and seven colons: 32 + 7 = 39.
    if (t == QLatin1String("inet6"))
        return text(39, maxStringSize);
    // Four numbers of up to three digits and three dots: 12 + 3 = 15.
    if (t == QLatin1String("inet4"))
        return text(15, maxStringSize);
    return simple(FieldKind::Other);
}

} // namespace dal::my
