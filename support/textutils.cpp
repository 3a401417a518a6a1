#include "support/textutils.h"

#include <QCollator>
#include <QLocale>

#include <cstdlib>
#include <optional>

namespace support {

TDelimiterSet::TDelimiterSet(std::initializer_list<int> codes)
{
    for (int code : codes)
        insert(code);
}

TDelimiterSet::TDelimiterSet(std::initializer_list<QChar> chars)
{
    for (QChar ch : chars)
        insert(ch);
}

TDelimiterSet TDelimiterSet::fromChars(const QString &chars)
{
    TDelimiterSet set;
    for (QChar ch : chars)
        set.insert(ch);
    return set;
}

void TDelimiterSet::insert(int code)
{
    if (code >= 0 && code < 256)
        m_bits.set(size_t(code));
}

void TDelimiterSet::remove(int code)
{
    if (code >= 0 && code < 256)
        m_bits.reset(size_t(code));
}

QString RemoveControlChars(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar ch : text) {
        if (ch.unicode() >= 32)
            result.append(ch);
    }
    return result;
}

QString RemoveChars(const QString &text, const QString &chars)
{
    QString result;
    result.reserve(text.size());
    for (QChar ch : text) {
        if (!chars.contains(ch))
            result.append(ch);
    }
    return result;
}

QChar DateSeparator()
{
    // Qt has no separate date-separator setting: the first character between the fields of the
    // short date format is it ("dd/MM/yy", "d.M.yy", "yyyy. MM. dd."). Quoted literals are skipped.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (QChar ch : format) {
        if (ch == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || ch.isLetter() || ch.isSpace())
            continue;
        return ch;
    }
    return u'/';
}

bool IsBlankText(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QChar separator = DateSeparator();
    const QChar first = text.front();
    if (first != u' ' && first != separator && first != QChar(0x00B6) && first != QChar(0x00FE))
        return false;
    QString marks = QStringLiteral(" \u00B6_\u00FE");
    marks.append(separator);
    return RemoveChars(text, marks).isEmpty();
}

QString TextBeforeChar(const QString &text, QChar ch)
{
    const qsizetype p = text.indexOf(ch);
    return p < 0 ? QString() : text.left(p);
}

namespace {

// Linguistic comparison under the default locale, the counterpart of the platform collation that
// ignores case: ICU treats letters that differ only in case as equal by the locale's rules (Turkish
// dotted and dotless i), and composed and decomposed accents as equal, while accents still count.
// Plain Unicode case folding (QString::compare) would miss the locale's rules; Qt's collator uses it
// for the C locale only.
bool sameTextIgnoringCase(QStringView a, QStringView b)
{
    const QLocale locale;
    // Opening an ICU collator costs far more than a comparison, and the locale rarely changes.
    thread_local std::optional<QCollator> collator;
    if (!collator || collator->locale() != locale) {
        collator.emplace(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator->compare(a, b) == 0;
}

} // namespace

bool StartsWithText(const QString &text, const QString &prefix)
{
    if (prefix.isEmpty())
        return true;
    if (prefix.size() > text.size())
        return false;
    return sameTextIgnoringCase(QStringView(text).left(prefix.size()), prefix);
}

bool EndsWithText(const QString &text, const QString &suffix)
{
    if (suffix.isEmpty())
        return true;
    if (suffix.size() > text.size())
        return false;
    return sameTextIgnoringCase(QStringView(text).right(suffix.size()), suffix);
}

int WordPosition(int n, const QString &text, const TDelimiterSet &delimiters)
{
    const qsizetype length = text.size();
    int count = 0;
    qsizetype i = 0;
    while (i < length && count != n) {
        while (i < length && delimiters.contains(text.at(i)))
            ++i;
        if (i < length) {
            ++count;
            if (count == n)
                return int(i + 1);
            while (i < length && !delimiters.contains(text.at(i)))
                ++i;
        }
    }
    return 0;
}

QString ExtractWord(int n, const QString &text, const TDelimiterSet &delimiters)
{
    const int position = WordPosition(n, text, delimiters);
    if (position == 0)
        return QString();
    qsizetype end = position - 1;
    while (end < text.size() && !delimiters.contains(text.at(end)))
        ++end;
    return text.mid(position - 1, end - (position - 1));
}

QString RepeatChar(QChar ch, int count)
{
    return count < 1 ? QString() : QString(count, ch);
}

QString PadRight(QChar padChar, const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return text + RepeatChar(padChar, int(width - text.size()));
}

QString AlignText(const QString &text, int width, const QString &fill)
{
    // Computed in 64 bits: abs(INT_MIN) does not fit an int.
    const qint64 m = std::llabs(qint64(width));
    const QString pad = fill.isEmpty() ? QStringLiteral(" ") : fill;
    QString result = text;
    if (result.size() < m) {
        const qint64 copies = (m - result.size() + pad.size() - 1) / pad.size();
        const QString padding = pad.repeated(copies);
        result = width > 0 ? result + padding : padding + result;
    }
    return width > 0 ? result.left(m) : result.right(m);
}

int IntMin(int a, int b)
{
    return a < b ? a : b;
}

int IntMax(int a, int b)
{
    return a > b ? a : b;
}

} // namespace support
