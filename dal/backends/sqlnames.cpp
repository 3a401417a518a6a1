/*
 * Two forward scans over SQL text: one splits a dotted name into its unquoted parts, the other
 * rewrites '?' marks as $1, $2 and so on. Neither keeps state between calls. The splitter answers
 * a malformed name with an empty list, while the rewriter refuses nothing: a quote or comment left
 * open runs to the end and is copied as it stands.
 */
#include "dal/backends/sqlnames.h"

namespace dal {

// With '"' as the quote and folding on, "a""b".C gives a"b and c. Blank text gives an empty list,
// the same answer as a malformed name.
QStringList splitQualifiedName(const QString &text, QChar quote, bool foldUnquoted)
{
    QStringList parts;
    const QString name = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = name.size();
    while (i < n) {
        QString part;
        if (name.at(i) == quote) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (name.at(i) == quote) {
                    if (i + 1 < n && name.at(i + 1) == quote) {
                        part += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                part += name.at(i++);
            }
            if (!closed || part.isEmpty())
                return {};
        } else {
            while (i < n && name.at(i) != QLatin1Char('.')) {
                const QChar c = name.at(i);
                if (c == quote || c.isSpace())
                    return {};
                part += c;
                ++i;
            }
            if (part.isEmpty())
                return {};
            if (foldUnquoted) {
                // The server folds only ASCII letters of an unquoted name.
                for (QChar &c : part) {
                    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        c = QChar(c.unicode() + 32);
                }
            }
        }
        parts.append(part);
        if (i < n) {
            // Only a quoted part can leave another character here, since the unquoted loop stops
            // at a dot or the end; "a"b is refused.
            if (name.at(i) != QLatin1Char('.'))
                return {};
            ++i;
            // A trailing dot must be refused here, because the outer loop would end and accept it.
            if (i == n)
                return {};
        }
    }
    return parts;
}

QByteArray numberedPlaceholders(const QByteArray &sql, int *count)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = sql.at(i);
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside: the scan simply closes and reopens.
            qsizetype end = sql.indexOf(c, i + 1);
            end = end < 0 ? n : end + 1;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            qsizetype end = sql.indexOf('\n', i);
            end = end < 0 ? n : end;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            qsizetype end = sql.indexOf("*/", i + 2);
            end = end < 0 ? n : end + 2;
            out.append(sql.constData() + i, end - i);
            i = end;
        } else if (c == '?') {
            out.append('$');
            // a = ? AND b = '?' becomes a = $1 AND b = '?', with a count of 1.
            out.append(QByteArray::number(++number));
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    if (count)
        *count = number;
    return out;
}

} // namespace dal
