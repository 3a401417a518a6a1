#include "dal/backends/servermessage.h"

#include <QRegularExpression>

namespace dal {

QString serverMessage(const QString &raw, const QString &password)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n\\t]+\\s*"));
    const QString hidden = QStringLiteral("****");
    QString text = raw;
    // Before flattening, so that a password holding line breaks or tabs is still found whole.
    if (!password.isEmpty())
        text.replace(password, hidden);
    text.replace(lineBreaks, QStringLiteral(" "));
    return text.trimmed();
}

QString fieldKindName(FieldKind kind)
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
    case FieldKind::Other: return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

} // namespace dal
