/*
 * Turns numbers, dates, times and raw bytes into text added at the end of the caller's string,
 * leaving what is already there, so several calls can build up one buffer. Integer digits are
 * produced lowest first in a small stack array and then copied out backwards. The functions share
 * no state and can be called in any order.
 */
#include "dal/backends/firebird/firebirdtypes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace dal::firebird {

namespace {

void appendDigits(std::string &out, unsigned value, int width)
{
    char buffer[16];
    int n = 0;
    // Width is a minimum: 7 at width 2 gives "07", while a longer number keeps all its digits.
    do {
        buffer[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 || n < width);
    while (n > 0)
        out.push_back(buffer[--n]);
}

} // namespace

void appendScaled(std::string &out, std::int64_t value, int scale)
{
    // The magnitude is taken unsigned so that the most negative value keeps its digits.
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? ~std::uint64_t(value) + 1u : std::uint64_t(value);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        out.push_back('-');
    if (scale >= 0) {
        while (n > 0)
            out.push_back(digits[--n]);
        out.append(std::size_t(scale), '0');
        return;
    }
    const int fraction = -scale;
    // Zeros go on until one digit stands before the point: 5 at scale -2 becomes "0.05". The array
    // holds 24 digits, so scale must not go below -23.
    while (n <= fraction)
        digits[n++] = '0';
    while (n > fraction)
        out.push_back(digits[--n]);
    out.push_back('.');
    while (n > 0)
        out.push_back(digits[--n]);
}

void appendDate(std::string &out, std::int32_t days)
{
    // Civil date from a day count (proleptic Gregorian), shifted to an era starting 1 March 0000.
    std::int64_t z = std::int64_t(days) - 40587 + 719468;  // 40587: 1858-11-17 to 1970-01-01
    // The shift by 146096 makes the division round down for negative z, which keeps doe within 0
    // to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so the leap day ends the year. Day 0 gives era 4, yoe 258, doy
    // 261 and mp 8: 1858-11-17.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = std::int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999) {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(year));
        out.append(buffer, std::size_t(n));
    } else {
        appendDigits(out, unsigned(year), 4);
    }
    out.push_back('-');
    appendDigits(out, month, 2);
    out.push_back('-');
    appendDigits(out, day, 2);
}

void appendTime(std::string &out, std::uint32_t ticks)
{
    const unsigned fraction = ticks % 10000;
    const unsigned seconds = ticks / 10000;
    appendDigits(out, seconds / 3600, 2);
    out.push_back(':');
    appendDigits(out, seconds / 60 % 60, 2);
    out.push_back(':');
    appendDigits(out, seconds % 60, 2);
    if (fraction == 0)
        return;
    out.push_back('.');
    // 50 ticks become ".005", 1234 become ".1234".
    if (fraction % 10 == 0)
        appendDigits(out, fraction / 10, 3);
    else
        appendDigits(out, fraction, 4);
}

void appendDouble(std::string &out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendFloat(std::string &out, float value)
{
    char buffer[32];
    // The float overload writes 0.1f as "0.1"; widened to double first, it would show extra
    // digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendHex(std::string &out, std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 2);
    char *at = out.data() + start;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would otherwise give a negative index.
        const auto b = static_cast<unsigned char>(c);
        *at++ = digits[b >> 4];
        *at++ = digits[b & 0x0f];
    }
}

std::string_view firstCharacters(std::string_view utf8, int maxChars)
{
    std::size_t at = 0;
    for (int chars = 0; chars < maxChars && at < utf8.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        at += lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    }
    // A sequence cut off at the end can push the position past the text. The result points into
    // the caller's bytes.
    return utf8.substr(0, std::min(at, utf8.size()));
}

} // namespace dal::firebird
