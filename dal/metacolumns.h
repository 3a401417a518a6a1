#pragma once

#include "dal/fieldinfo.h"

namespace dal {

// Columns of the table list (Backend::tables), one row per ordinary table of the current user:
//   RECNO         1-based row number
//   CATALOG_NAME  the database (catalogue) holding the table, empty where the engine has none
//   SCHEMA_NAME   the schema (PostgreSQL, SQL Server), the database (MariaDB) or empty
//   TABLE_NAME    the table's own name, unquoted
//   TABLE_TYPE    "TABLE"
//   TABLE_SCOPE   "MYSELF" for the user's own objects
// Columns of the field list (Backend::fields), one row per column of the table, in position order:
//   RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME
//   COLUMN_NAME        the column's name
//   COLUMN_POSITION    1-based position in the table
//   COLUMN_DATATYPE    the layer's kind of the column (FieldKind name: "Integer", "Text", ...)
//   COLUMN_TYPENAME    the type as the database declares it ("varchar(30)", "numeric(10,2)")
//   COLUMN_ATTRIBUTES  comma-separated: "NotNull", "Nullable", "PrimaryKey", "AutoIncrement", "Default"
//   COLUMN_PRECISION   digits of a numeric column, else empty
//   COLUMN_SCALE       digits after the point of a numeric column, else empty
//   COLUMN_LENGTH      characters of a text column, else empty
inline FieldList tableListFields()
{
    return {{QStringLiteral("RECNO"), FieldKind::Integer, 0},
            {QStringLiteral("CATALOG_NAME"), FieldKind::Text, 128},
            {QStringLiteral("SCHEMA_NAME"), FieldKind::Text, 128},
            {QStringLiteral("TABLE_NAME"), FieldKind::Text, 128},
            {QStringLiteral("TABLE_TYPE"), FieldKind::Text, 20},
            {QStringLiteral("TABLE_SCOPE"), FieldKind::Text, 20}};
}

inline FieldList fieldListFields()
{
    return {{QStringLiteral("RECNO"), FieldKind::Integer, 0},
            {QStringLiteral("CATALOG_NAME"), FieldKind::Text, 128},
            {QStringLiteral("SCHEMA_NAME"), FieldKind::Text, 128},
            {QStringLiteral("TABLE_NAME"), FieldKind::Text, 128},
            {QStringLiteral("COLUMN_NAME"), FieldKind::Text, 128},
            {QStringLiteral("COLUMN_POSITION"), FieldKind::Integer, 0},
            {QStringLiteral("COLUMN_DATATYPE"), FieldKind::Text, 20},
            {QStringLiteral("COLUMN_TYPENAME"), FieldKind::Text, 64},
            {QStringLiteral("COLUMN_ATTRIBUTES"), FieldKind::Text, 64},
            {QStringLiteral("COLUMN_PRECISION"), FieldKind::Integer, 0},
            {QStringLiteral("COLUMN_SCALE"), FieldKind::Integer, 0},
            {QStringLiteral("COLUMN_LENGTH"), FieldKind::Integer, 0}};
}

// The COLUMN_DATATYPE text of a kind.
inline QString metaDataTypeName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer: return QStringLiteral("Integer");
    case FieldKind::Float: return QStringLiteral("Float");
    case FieldKind::Boolean: return QStringLiteral("Boolean");
    case FieldKind::Text: return QStringLiteral("Text");
    case FieldKind::LongText: return QStringLiteral("LongText");
    case FieldKind::Date: return QStringLiteral("Date");
    case FieldKind::Time: return QStringLiteral("Time");
    case FieldKind::DateTime: return QStringLiteral("DateTime");
    case FieldKind::Binary: return QStringLiteral("Binary");
    case FieldKind::Other: break;
    }
    return QStringLiteral("Other");
}

} // namespace dal
