#include "dal/secrets.h"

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

// Whether the text before `at` ends in a password key and its '=' or ':' ("PWD=", "password: ").
bool followsPasswordKey(const QString &text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && text.at(i - 1).isSpace())
        --i;
    if (i == 0 || (text.at(i - 1) != QLatin1Char('=') && text.at(i - 1) != QLatin1Char(':')))
        return false;
    --i;
    while (i > 0 && text.at(i - 1).isSpace())
        --i;
    for (const QLatin1String key : {QLatin1String("password"), QLatin1String("passwd"), QLatin1String("pwd")}) {
        const qsizetype start = i - key.size();
        if (start >= 0 && QStringView(text).mid(start, key.size()).compare(key, Qt::CaseInsensitive) == 0
            && (start == 0 || !(text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == QLatin1Char('_'))))
            return true;
    }
    return false;
}

bool endsAValue(const QString &text, qsizetype at)
{
    return at >= text.size() || text.at(at).isSpace() || QStringLiteral(";)'\"").contains(text.at(at));
}

} // namespace

QString maskSecret(QString text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    const QString hidden = QStringLiteral("***");
    // Keyed first: only the value that is the secret, and only up to where that value ends.
    for (const QString &form : spellings(secret)) {
        qsizetype at = 0;
        while ((at = text.indexOf(form, at)) >= 0) {
            if (followsPasswordKey(text, at) && endsAValue(text, at + form.size())) {
                text.replace(at, form.size(), hidden);
                at += hidden.size();
            } else {
                at += 1;
            }
        }
    }
    if (secret.size() >= 3)
        text.replace(secret, hidden);
    return text;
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
