// The table name Fields reads out of the editor text. Beyond not crashing, a name that comes out:
// - is between 1 and the maximum length long, with no control character and no blank at either end;
// - holds no " WHERE " (the cut stops at the first one) and is a piece of the editor text without
//   its comment lines, once line ends are read as spaces.
#include "fuzz/fuzzinput.h"
#include "logic/asciitext.h"
#include "logic/tablename.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzz::editorLines(fuzz::textFrom(QByteArrayView(data, qsizetype(size))));
    const std::optional<QString> name = logic::tableNameFromEditor(lines);
    if (!name)
        return 0;

    FUZZ_CHECK(!name->isEmpty() && name->size() <= logic::MaxTableNameLength);
    for (QChar ch : *name)
        FUZZ_CHECK(ch.unicode() >= 32);
    FUZZ_CHECK(name->front() != u' ' && name->back() != u' ');
    FUZZ_CHECK(!logic::asciiUpper(*name).contains(QLatin1String(" WHERE ")));

    // Comment lines are left out of the search, and blanks may run together where lines meet.
    QString text;
    for (const QString &line : lines) {
        if (!logic::trimLowCodes(line).startsWith(QLatin1String("--")))
            text += line + u' ';
    }
    for (QChar &ch : text) {
        if (ch.unicode() < 32)
            ch = u' ';
    }
    FUZZ_CHECK(text.simplified().contains(name->simplified()));
    return 0;
}
