#pragma once

#include <QString>
#include <QStringView>

namespace logic {

// Upper-cases the ASCII letters a to z only: keywords are compared in this form, so an accented or
// other non-ASCII letter never turns into a match, and the length never changes (positions found in
// the copy hold in the original).
QString asciiUpper(QStringView text);

// Trims the code units 0 to 32 (the space and every control character) from both ends; other
// white space such as the no-break space stays.
QString trimLowCodes(QStringView text);

} // namespace logic
