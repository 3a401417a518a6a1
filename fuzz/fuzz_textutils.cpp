// The text utilities every part of the program runs typed or fetched text through. Beyond not
// crashing, each call checks what its result must satisfy whatever the input:
// - a word found by number starts where its position says, holds no delimiter and is whole;
// - aligning gives exactly the width asked for, padding never cuts and keeps the text in front;
// - removing characters leaves none of them; the text before a character does not hold it;
// - a text always starts and ends with itself plus nothing, under any case folding;
// - a format with every '%' doubled gives back the text, whatever the arguments.
#include "fuzz/fuzzinput.h"
#include "support/textutils.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkWords(const QString &text, const support::TDelimiterSet &delimiters, int n)
{
    const int position = support::WordPosition(n, text, delimiters);
    const QString word = support::ExtractWord(n, text, delimiters);
    FUZZ_CHECK((position == 0) == word.isEmpty());
    if (position == 0)
        return;
    FUZZ_CHECK(position >= 1 && position <= text.size());
    FUZZ_CHECK(QStringView(text).mid(position - 1, word.size()) == word);
    for (QChar ch : word)
        FUZZ_CHECK(!delimiters.contains(ch));
    FUZZ_CHECK(position == 1 || delimiters.contains(text.at(position - 2)));
    const qsizetype after = position - 1 + word.size();
    FUZZ_CHECK(after == text.size() || delimiters.contains(text.at(after)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0 picks a word number and a width, the rest is split into the text and a second text
    // used as delimiters, fill, prefix or argument.
    if (size < 1)
        return 0;
    const int number = data[0] % 8;
    const int width = int(data[0]) - 128;
    const QList<QByteArrayView> parts = fuzz::fields(QByteArrayView(data + 1, qsizetype(size - 1)));
    const QString text = fuzz::textFrom(parts.at(0));
    const QString other = parts.size() > 1 ? fuzz::textFrom(parts.at(1)) : QString();

    checkWords(text, support::TDelimiterSet::fromChars(other), number);
    checkWords(text, support::TDelimiterSet{u' ', u',', u'\t'}, number);

    const QString aligned = support::AlignText(text, width, other);
    FUZZ_CHECK(aligned.size() == std::abs(width));
    const QString padded = support::PadRight(other.isEmpty() ? u' ' : other.front(), text, width);
    FUZZ_CHECK(padded.size() == std::max<qsizetype>(text.size(), width) && padded.startsWith(text));

    const QString removed = support::RemoveChars(text, other);
    for (QChar ch : removed)
        FUZZ_CHECK(!other.contains(ch));
    for (QChar ch : support::RemoveControlChars(text))
        FUZZ_CHECK(ch.unicode() >= 32);
    if (!other.isEmpty()) {
        const QChar stop = other.front();
        const QString before = support::TextBeforeChar(text, stop);
        FUZZ_CHECK(!before.contains(stop));
        FUZZ_CHECK(text.contains(stop) ? text.startsWith(before + stop) : before.isEmpty());
    }

    FUZZ_CHECK(support::StartsWithText(text + other, text));
    FUZZ_CHECK(support::EndsWithText(other + text, text));
    support::IsBlankText(text);

    QString escaped = text;
    escaped.replace(u'%', QLatin1String("%%"));
    FUZZ_CHECK(support::FormatSafe(escaped, {other}) == text);
    // Arbitrary formats may fail, but must come back as text either way. A width is honoured to the
    // letter, so "%333333333s" rightly builds a third of a billion blanks: widths stay short here.
    static const QRegularExpression longNumber(QStringLiteral("[0-9]{5}"));
    if (!text.contains(longNumber))
        support::FormatSafe(text, {other, text});
    return 0;
}
