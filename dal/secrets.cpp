#include "dal/secrets.h"

#include <QRegularExpression>

namespace dal {

namespace {

// The forms a driver writes a value in after "PWD=" or "password:": bare, quoted, or braced with
// each '}' doubled.
QStringList spellings(const QString &secret)
{
    QString braced = secret;
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return {QLatin1Char('{') + braced + QLatin1Char('}'), QLatin1Char('\'') + secret + QLatin1Char('\''),
            QLatin1Char('"') + secret + QLatin1Char('"'), secret};
}

} // namespace

QString maskSecret(QString text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    const QString hidden = QStringLiteral("***");
    // Keyed first: only the value that is the secret, and only up to where that value ends.
    QStringList alternatives;
    for (const QString &form : spellings(secret))
        alternatives << QRegularExpression::escape(form);
    const QRegularExpression keyed(QStringLiteral(R"(\b(?:password|passwd|pwd)\s*[=:]\s*(%1)(?=[;\s)'"]|$))")
                                       .arg(alternatives.join(QLatin1Char('|'))),
                                   QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = keyed.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart(1) - from);
        result += hidden;
        from = match.capturedEnd(1);
    }
    result += QStringView(text).mid(from);
    if (secret.size() >= 3)
        result.replace(secret, hidden);
    return result;
}

QString scrubSecrets(QString message, const ParamList &params)
{
    for (const QString &line : params.lines()) {
        const QString name = ParamList::nameOf(line).trimmed();
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
            message = maskSecret(message, ParamList::valueOf(line));
    }
    return message;
}

} // namespace dal
