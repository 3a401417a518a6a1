#include "logic/tablename.h"

#include "logic/asciitext.h"

#include <QCoreApplication>

namespace logic {

QString tableNameMissingText()
{
    return QCoreApplication::translate("Quillon", "Indicare il nome della tabella");
}

std::optional<QString> tableNameFromEditor(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (trimLowCodes(line).startsWith(QLatin1String("--")))
            continue;
        text += line;
        text += QLatin1String("\r\n");
    }
    // Line ends become spaces so that a FROM at the start of a line is still found as " FROM ".
    for (QChar &ch : text) {
        if (ch.unicode() < 32)
            ch = u' ';
    }
    static const QLatin1String From(" FROM ");
    static const QLatin1String Where(" WHERE ");
    const qsizetype from = asciiUpper(text).indexOf(From);
    if (from >= 0)
        text = text.mid(from + From.size());
    const qsizetype where = asciiUpper(text).indexOf(Where);
    if (where >= 0)
        text.truncate(where);
    text = trimLowCodes(text);
    if (text.isEmpty() || text.size() > MaxTableNameLength)
        return std::nullopt;
    return text;
}

} // namespace logic
