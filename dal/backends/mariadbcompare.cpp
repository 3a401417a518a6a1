#include "dal/backends/mariadbcompare.h"

namespace dal::my {

QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                           QList<QVariant> &values)
{
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::LongText:
        // The bytes decide; the collation's '=' first lets the server use an index.
        values << original << original;
        return QStringLiteral("(%1 = ? AND BINARY CONVERT(%1 USING utf8mb4) = BINARY ?)").arg(quotedColumn);
    case FieldKind::Float:
        // The value is read as the server's own text of it: that text is what is compared.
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

QString storedTextExpression(const QString &quotedColumn, const FieldInfo &field)
{
    // '0.1' written to a DECIMAL(30,10) is kept as 0.1000000000, 16777217 in a FLOAT as 16777216:
    // the text compared by sameValueCondition is the server's, so it is asked back after a write.
    if (field.kind == FieldKind::Float)
        return QStringLiteral("CONCAT(%1)").arg(quotedColumn);
    return {};
}

} // namespace dal::my
