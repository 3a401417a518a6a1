#include "dal/backends/mariadb/mariadbcompare.h"

namespace dal::my {

namespace {

// A name as a hexadecimal literal read as UTF-8 text: no quoting rule of the session
// (NO_BACKSLASH_ESCAPES, ANSI_QUOTES) can change what it says.
QString nameLiteral(const QString &name)
{
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(name.toUtf8().toHex()));
}

// One fact of the column's declaration, asked of the catalogue inside the statement itself, so that
// the comparison follows the column whichever connection (native or ODBC) runs it. Names in the
// catalogue compare without regard to case; the tables' own names do not.
QString declared(const FieldInfo &field, const char *item)
{
    const QString column = field.origin.column.isEmpty() ? field.name : field.origin.column;
    const QString schema = field.origin.schema.isEmpty() ? QStringLiteral("DATABASE()") : nameLiteral(field.origin.schema);
    const QString table = nameLiteral(field.origin.table);
    return QStringLiteral("(SELECT %1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %2 AND TABLE_NAME = %3 "
                          "AND COLUMN_NAME = %4 AND BINARY TABLE_SCHEMA = BINARY %2 AND BINARY TABLE_NAME = BINARY %3 "
                          "LIMIT 1)")
        .arg(QLatin1String(item), schema, table, nameLiteral(column));
}

} // namespace

QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                           QList<QVariant> &values)
{
    // The value compared may be the server's text of what the column holds or a text the user
    // typed and the column stored in a form of its own ('abc  ' in a CHAR reads back as 'abc',
    // '1e-7' in a DECIMAL(30,10) as 0.0000001000): both must find the row, and only rows holding
    // that very value. Where the column's table is unknown, only the server's own text finds it.
    const bool declaredKnown = !field.origin.table.isEmpty();
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::LongText:
        // The bytes decide; the collation's '=' first lets the server use an index. A CHAR keeps
        // no trailing blanks, so typed ones are not part of the value it holds.
        if (declaredKnown) {
            values << original << original << original;
            return QStringLiteral("(%1 = ? AND BINARY CONVERT(%1 USING utf8mb4) = BINARY IF(%2 = 'char', "
                                  "TRIM(TRAILING ' ' FROM ?), ?))")
                .arg(quotedColumn, declared(field, "DATA_TYPE"));
        }
        values << original << original;
        return QStringLiteral("(%1 = ? AND BINARY CONVERT(%1 USING utf8mb4) = BINARY ?)").arg(quotedColumn);
    case FieldKind::Float:
        // The value is read as the server's own text of it, and that text is what is compared: a
        // given text is first stored as the column would store it. A DECIMAL compares as the exact
        // number it rounds to at the column's scale.
        if (declaredKnown) {
            values << original << original << original << original;
            return QStringLiteral("CASE %2 WHEN 'decimal' THEN %1 = ROUND(CAST(? AS DECIMAL(65,30)), %3) "
                                  "WHEN 'float' THEN CONCAT(%1) = CONCAT(CAST(? AS FLOAT)) "
                                  "WHEN 'double' THEN CONCAT(%1) = CONCAT(CAST(? AS DOUBLE)) "
                                  "ELSE CONCAT(%1) = ? END")
                .arg(quotedColumn, declared(field, "DATA_TYPE"), declared(field, "NUMERIC_SCALE"));
        }
        values << original;
        return QStringLiteral("CONCAT(%1) = ?").arg(quotedColumn);
    case FieldKind::Binary:
        // Read as hexadecimal; blobs compare byte for byte.
        values << original;
        return QStringLiteral("%1 = UNHEX(?)").arg(quotedColumn);
    default:
        values << original;
        return quotedColumn + QStringLiteral(" = ?");
    }
}

bool sameValueIsExact(const FieldInfo &field)
{
    return !(field.kind == FieldKind::Float && field.singlePrecision) && field.kind != FieldKind::Other;
}

QString storedTextExpression(const QString &quotedColumn, const FieldInfo &field)
{
    // '0.1' written to a DECIMAL(30,10) is kept as 0.1000000000, 16777217 in a FLOAT as 16777216:
    // the text compared by sameValueCondition is the server's, so it is asked back after a write.
    if (field.kind == FieldKind::Float)
        return QStringLiteral("CONCAT(%1)").arg(quotedColumn);
    return {};
}

} // namespace dal::my
