/*
 * Fills %s placeholders in a text from a list of strings without ever throwing a format error at
 * the caller. The inner format parses the text in one pass and gives up with nullopt at the first
 * placeholder it cannot serve; FormatSafe then discards the partial result and returns the raw
 * text with its plain %s marks blanked.
 */
#include "support/textutils.h"

#include <limits>
#include <optional>

namespace support {

namespace {

// Reads a run of decimal digits at i; nullopt when there is none or it does not fit an int.
std::optional<int> readNumber(const QString &format, qsizetype &i)
{
    const qsizetype start = i;
    qint64 value = 0;
    while (i < format.size() && format.at(i).isDigit() && format.at(i).unicode() < 128) {
        value = value * 10 + (format.at(i).unicode() - u'0');
        // Checked after each digit, so value stays far below the qint64 limit however long the run
        // is.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return int(value);
}

// nullopt means "formatting failed" in every sense FormatSafe documents.
std::optional<QString> format(const QString &format, const QStringList &args)
{
    QString result;
    result.reserve(format.size());
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar ch = format.at(i++);
        if (ch != u'%') {
            result.append(ch);
            continue;
        }
        if (i < format.size() && format.at(i) == u'%') {
            result.append(u'%');
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]s
        qsizetype argIndex = next;
        const qsizetype afterPercent = i;
        // A number is an index only when a colon follows. In "%5s" the 5 is read, no colon is
        // found, and i goes back so that the same digits are read again as the width.
        if (auto number = readNumber(format, i); number && i < format.size() && format.at(i) == u':') {
            argIndex = *number;
            ++i;
        } else {
            i = afterPercent;
        }
        bool leftJustify = false;
        if (i < format.size() && format.at(i) == u'-') {
            leftJustify = true;
            ++i;
        }
        int width = 0;
        if (i < format.size() && format.at(i).isDigit()) {
            auto number = readNumber(format, i);
            if (!number)
                return std::nullopt;
            width = *number;
        }
        std::optional<int> precision;
        if (i < format.size() && format.at(i) == u'.') {
            ++i;
            precision = readNumber(format, i);
            if (!precision)
                return std::nullopt;
        }
        if (i >= format.size() || format.at(i) != u's')
            return std::nullopt;
        ++i;
        // Indexes count from 0, so "%1:s" needs at least two arguments. Arguments that no
        // placeholder uses are ignored.
        if (argIndex >= args.size())
            return std::nullopt;
        QString value = args.at(argIndex);
        // Plain placeholders carry on after an explicit index: "%1:s %s" takes arguments 1 and 2.
        next = argIndex + 1;
        // Cutting comes before padding, so "%-5.2s" with "abc" gives "ab" and three spaces.
        if (precision && value.size() > *precision)
            value.truncate(*precision);
        if (value.size() < width) {
            const QString padding(width - value.size(), u' ');
            value = leftJustify ? value + padding : padding + value;
        }
        result.append(value);
    }
    return result;
}

} // namespace

QString FormatSafe(const QString &formatText, const QStringList &args)
{
    if (auto formatted = format(formatText, args))
        return *formatted;
    QString fallback = formatText;
    // Only the exact mark %s is replaced, by one space; forms such as %5s or %d stay visible in
    // the text.
    return fallback.replace(QStringLiteral("%s"), QStringLiteral(" "));
}

} // namespace support
