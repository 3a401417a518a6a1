#include "dal/secrets.h"

#include <QRegularExpression>

namespace dal {

QString scrubSecrets(QString message, const ParamList &params)
{
    static const QRegularExpression keyed(
        QStringLiteral(R"((\b(?:password|passwd|pwd)\s*[=:]\s*)('[^']*'|"[^"]*"|\{[^}]*\}|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    message.replace(keyed, QStringLiteral("\\1***"));
    for (const QString &line : params.lines()) {
        const QString name = ParamList::nameOf(line).trimmed();
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = ParamList::valueOf(line);
        if (value.size() >= 3)
            message.replace(value, QStringLiteral("***"));
    }
    return message;
}

} // namespace dal
