/*
 * Text helpers that work code unit by code unit and return a new string.
 */
#include "logic/asciitext.h"

namespace logic {

QString asciiUpper(QStringView text)
{
    QString result = text.toString();
    for (QChar &ch : result) {
        const char16_t code = ch.unicode();
        // The distance is 32, so 'q' (113) becomes 'Q' (81).
        if (code >= u'a' && code <= u'z')
            ch = QChar(char16_t(code - (u'a' - u'A')));
    }
    return result;
}

QString trimLowCodes(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    // For three spaces begin has already reached end at 3, so this loop is skipped and the result
    // is empty.
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace logic
