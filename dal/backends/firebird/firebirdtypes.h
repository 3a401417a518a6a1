#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text forms of Firebird's wire values, appended to a reused buffer so that fetching a million rows
// allocates nothing per cell.
namespace dal::firebird {

// A scaled integer (NUMERIC/DECIMAL) written exactly: every digit of the declared scale is kept.
void appendScaled(std::string &out, std::int64_t value, int scale);
// Days since 17 November 1858, the engine's date origin, as "YYYY-MM-DD".
void appendDate(std::string &out, std::int32_t days);
// Ten-thousandths of a second since midnight as "HH:MM:SS", with ".mmm" when there are milliseconds
// and ".mmmm" when the last digit is not zero, so no stored digit is lost.
void appendTime(std::string &out, std::uint32_t ticks);
void appendDouble(std::string &out, double value);
void appendFloat(std::string &out, float value);
void appendHex(std::string &out, std::string_view bytes);
// The first maxChars characters of UTF-8 text: a CHAR(n) value arrives padded to n times the
// charset's widest character, and only n characters belong to the value.
std::string_view firstCharacters(std::string_view utf8, int maxChars);

} // namespace dal::firebird
