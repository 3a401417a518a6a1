#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <bitset>
#include <initializer_list>

// Free functions over UTF-16 texts and integers. Lengths count code units and positions are 1-based,
// so a position found here can be handed to the editor or to another routine of this file unchanged.
// None keeps state; every routine returns a new text.
namespace support {

// A set over the 256 one-byte codes. A code unit above U+00FF is never a member, so such characters
// always belong to words, whatever their low byte.
class TDelimiterSet
{
public:
    TDelimiterSet() = default;
    TDelimiterSet(std::initializer_list<int> codes);
    TDelimiterSet(std::initializer_list<QChar> chars);
    // Every code unit of chars up to U+00FF; the others are ignored.
    static TDelimiterSet fromChars(const QString &chars);

    void insert(int code);
    void insert(QChar ch) { insert(int(ch.unicode())); }
    void remove(int code);
    bool contains(int code) const { return code >= 0 && code < 256 && m_bits.test(size_t(code)); }
    bool contains(QChar ch) const { return contains(int(ch.unicode())); }
    bool isEmpty() const { return m_bits.none(); }
    bool operator==(const TDelimiterSet &other) const = default;

private:
    std::bitset<256> m_bits;
};

QString RemoveControlChars(const QString &text);
QString RemoveChars(const QString &text, const QString &chars);
// Blank marks: space, the date separator of the default QLocale, U+00B6, U+00FE, and the underscore
// except as first character.
bool IsBlankText(const QString &text);
// The separator of the default QLocale's short date format; '/' when that format has none.
QChar DateSeparator();
// Empty, not the whole text, when ch does not occur.
QString TextBeforeChar(const QString &text, QChar ch);
// Case-insensitive under the default QLocale; an empty prefix or suffix always matches.
bool StartsWithText(const QString &text, const QString &prefix);
bool EndsWithText(const QString &text, const QString &suffix);
// 0 / empty when there is no n-th word (n <= 0 included).
int WordPosition(int n, const QString &text, const TDelimiterSet &delimiters);
QString ExtractWord(int n, const QString &text, const TDelimiterSet &delimiters);
QString RepeatChar(QChar ch, int count);
// Never cuts a text already width characters long or longer.
QString PadRight(QChar padChar, const QString &text, int width);
// Exactly abs(width) characters: left-aligned and cut on the right for a positive width,
// right-aligned and cut on the left otherwise. An empty fill pads with spaces.
QString AlignText(const QString &text, int width, const QString &fill);
int IntMin(int a, int b);
int IntMax(int a, int b);

// Placeholders, each taking the next text argument unless an index is given:
//   %s  %-8s  %8s  %.3s  %0:s  %1:-8.3s   and  %%  for a percent sign.
// Width pads with spaces (on the left, or on the right after '-'), precision cuts to that many
// characters, and an index n: picks argument n (0-based) and makes the next plain one n + 1.
// Formatting fails on a malformed placeholder, any conversion other than s (every argument is text,
// so %d or %f are of the wrong kind), a '*' width or a missing argument; extra arguments are ignored.
// On failure the result is format with every "%s" replaced by one space, the rest left as it stands.
QString FormatSafe(const QString &format, const QStringList &args);

} // namespace support
