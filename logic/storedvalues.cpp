/*
 * Converts stored text to booleans and integers and reports unusable text as nullopt, never as a
 * default value.
 */
#include "logic/storedvalues.h"

#include <QStringList>

namespace ui::logic {

std::optional<bool> storedBool(const QString &text)
{
    // Whole entries are compared without trimming, so "yes" is accepted while " yes" and "1" are
    // not.
    static const QStringList trueWords{QStringLiteral("TRUE"), QStringLiteral("YES"), QStringLiteral("Y")};
    static const QStringList falseWords{QStringLiteral("FALSE"), QStringLiteral("NO"), QStringLiteral("N")};
    if (trueWords.contains(text, Qt::CaseInsensitive))
        return true;
    if (falseWords.contains(text, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

QString storedBoolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

std::optional<int> storedInt(const QString &text)
{
    // The flag separates a real "0" from a failed conversion, which also returns 0; "12px" and
    // "3000000000", too large for an int, both fail.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> storedLength(const QString &text)
{
    const std::optional<int> value = storedInt(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

} // namespace ui::logic
