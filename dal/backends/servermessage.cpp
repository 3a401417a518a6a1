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


} // namespace dal
