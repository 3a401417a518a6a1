#include "dal/backends/sqlite/sqlitelibrary.h"
#include "dal/backends/sqlite/sqlitetypes.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace dal::sqlite {

namespace {

// The library's text of a REAL ("%!.15g": at most 15 significant digits, trailing zeros dropped
// but one kept after the point, exponent form below 1e-4 and from 1e15 on), written without asking
// the library, whose printf was a seventh of the time of a long fetch. Only for a value whose shortest
// text has at most 15 digits: the library's 15 digits are then those very digits, and its text reads
// back as the same double. False for anything else (more digits, zero, infinities, and subnormals,
// whose 15 digits are the exact value's and not the shortest text's).
bool libraryRealText(double value, char (&out)[32], int &length)
{
    if (!std::isnormal(value))
        return false;
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return false;
    // "-d.ddde-XX": the digits and the decimal exponent.
    char digits[20];
    int count = 0;
    const char *p = shortest;
    if (*p == '-')
        ++p;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return false;
        digits[count++] = *p;
    }
    if (p == written.ptr)
        return false;
    int exponent = 0;
    if (std::from_chars(p[1] == '+' ? p + 2 : p + 1, written.ptr, exponent).ec != std::errc())
        return false;
    char *o = out;
    if (value < 0)
        *o++ = '-';
    if (exponent < -4 || exponent > 14) {
        *o++ = digits[0];
        *o++ = '.';
        if (count == 1)
            *o++ = '0';
        for (int i = 1; i < count; ++i)
            *o++ = digits[i];
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100)
            *o++ = char('0' + magnitude / 100);
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < count ? digits[i] : '0';
        *o++ = '.';
        if (count <= exponent + 1)
            *o++ = '0';
        for (int i = exponent + 1; i < count; ++i)
            *o++ = digits[i];
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = -1; i > exponent; --i)
            *o++ = '0';
        for (int i = 0; i < count; ++i)
            *o++ = digits[i];
    }
    length = int(o - out);
    return true;
}

// Whether libraryRealText writes what this very library writes: asked once of the library itself,
// over values on either side of every rule, so that a library that formats otherwise is simply
// asked for every value as before.
bool libraryRealTextMatches()
{
    static const bool matches = [] {
        configureLibrary();
        sqlite3 *db = nullptr;
        if (api().openV2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            api().close(db);
            return false;
        }
        sqlite3_stmt *stmt = nullptr;
        bool same = api().prepareV2(db, "SELECT ?1", -1, &stmt, nullptr) == SQLITE_OK;
        for (const double probe : {1.0, -1.0, 0.5, 0.1, 0.3, -2.75, 12.0, 100.0, 1369999.63, 3.14159, 1e-4, 1.25e-4,
                                   9.99e-5, 1e-5, -7.25e-7, 123456789012345.0, 999999999999999.0, 1e14, 1e15,
                                   1.5e15, 1e16, 1e20, 2.5e100, 1.5e300, 1e-300, 4.9e-324, 1.7976931348623157e308,
                                   0.30000000000000004, 1.0 / 3.0}) {
            if (!same)
                break;
            char text[32];
            int length = 0;
            if (!libraryRealText(probe, text, length))
                continue;
            api().reset(stmt);
            api().bindDouble(stmt, 1, probe);
            same = api().step(stmt) == SQLITE_ROW && api().columnType(stmt, 0) == SQLITE_FLOAT
                   && std::string_view(reinterpret_cast<const char *>(api().columnText(stmt, 0)),
                                       std::size_t(api().columnBytes(stmt, 0)))
                          == std::string_view(text, std::size_t(length));
        }
        api().finalize(stmt);
        api().close(db);
        return same;
    }();
    return matches;
}

} // namespace

FieldKind kindOfValue(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return FieldKind::Integer;
    case SQLITE_FLOAT: return FieldKind::Float;
    case SQLITE_BLOB: return FieldKind::Binary;
    default: return FieldKind::Text;
    }
}

// The library keeps memory statistics by default, taking a process-wide lock around every
// allocation; a long fetch allocates for every value and nothing here reads the statistics. The
// setting is accepted only before the library initialises, so every way in passes here first; a
// library someone else initialised keeps its statistics, which costs speed only.
void configureLibrary()
{
    static const bool configured = [] { return api().config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)configured;
}

void addValue(RowStore &store, sqlite3_stmt *stmt, int column)
{
    switch (api().columnType(stmt, column)) {
    case SQLITE_NULL:
        store.addNull();
        break;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(api().columnBlob(stmt, column));
        const int bytes = api().columnBytes(stmt, column);
        store.addUtf8(QByteArray::fromRawData(data, bytes).toHex().toStdString());
        break;
    }
    case SQLITE_INTEGER: {
        // The same digits the library would write, without its turning the value into a text of
        // its own first (an allocation and a length count for every integer of the result).
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, sqlite3_int64(api().columnInt64(stmt, column)));
        store.addUtf8(digits, qsizetype(written.ptr - digits));
        break;
    }
    case SQLITE_FLOAT: {
        // The library's own text has 15 significant digits: 0.1 + 0.2 and 0.3 would read alike, and
        // the update path, which finds a row by the values it read, would take one for the other.
        // Its text stays where it is exact (1.0, 0.5); elsewhere the shortest text that reads back
        // as the very same double.
        const double value = api().columnDouble(stmt, column);
        char written[32];
        int length = 0;
        if (libraryRealTextMatches() && libraryRealText(value, written, length)) {
            store.addUtf8(written, length);
            break;
        }
        const auto *text = reinterpret_cast<const char *>(api().columnText(stmt, column));
        const int bytes = api().columnBytes(stmt, column);
        double read = 0;
        // from_chars, not strtod: the application's locale may write decimals with a comma.
        if (std::from_chars(text, text + bytes, read).ec == std::errc() && read == value) {
            store.addUtf8(text, bytes);
        } else {
            char exact[32];
            const auto written = std::to_chars(exact, exact + sizeof exact, value);
            store.addUtf8(exact, qsizetype(written.ptr - exact));
        }
        break;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(api().columnText(stmt, column));
        store.addUtf8(text, api().columnBytes(stmt, column));
        break;
    }
    }
}

QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                           QList<QVariant> &values)
{
    // A REAL read is its exact text, but bound as text it compares as text wherever the column has
    // no numeric affinity (declared without a type, or as an expression's result): it goes back as
    // the double it is. An integer stays an integer, as SQLite stored it.
    if (field.kind == FieldKind::Float && original.typeId() == QMetaType::QString) {
        const QByteArray text = original.toString().toUtf8();
        const char *begin = text.constData();
        const char *end = begin + text.size();
        const auto whole = [end](std::from_chars_result r) { return r.ec == std::errc() && r.ptr == end; };
        qint64 integer = 0;
        double real = 0;
        if (whole(std::from_chars(begin, end, integer))) {
            values.append(QVariant(qlonglong(integer)));
            return quotedColumn + QStringLiteral(" = ?");
        }
        if (whole(std::from_chars(begin, end, real))) {
            values.append(QVariant(real));
            return quotedColumn + QStringLiteral(" = ?");
        }
    }
    // A blob is read as its hexadecimal text: compared as the bytes it stands for. The cast keeps
    // the comparison byte for byte whatever the column's affinity.
    if (field.kind == FieldKind::Binary) {
        values.append(QVariant(QByteArray::fromHex(original.toString().toLatin1())));
        return QStringLiteral("CAST(%1 AS BLOB) = ?").arg(quotedColumn);
    }
    // The binary collation whatever the column's own (NOCASE, RTRIM): 'abc' must not find 'ABC'.
    values.append(original);
    return quotedColumn + QStringLiteral(" = ? COLLATE BINARY");
}

QString oneRowOf(const QString &table, const QString &condition)
{
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(table, condition);
}

DeclaredType classifyDeclaredType(const QString &declared, int maxStringSize)
{
    static const QRegularExpression sizes(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const QString type = declared.toUpper();
    DeclaredType result;
    const QRegularExpressionMatch match = sizes.match(type);
    const int first = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int second = match.hasMatch() && match.capturedLength(2) > 0 ? match.captured(2).toInt() : -1;
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word)); };

    // The order follows SQLite's own affinity rules, so a column is read the way SQLite stores it.
    if (has("INT")) {
        result.kind = FieldKind::Integer;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        if (first > 0) {
            result.size = first;
            result.kind = first > maxStringSize ? FieldKind::LongText : FieldKind::Text;
        } else {
            // TEXT and CLOB have no length limit: long text. An unsized CHAR or VARCHAR is a string
            // of unknown length.
            result.kind = has("CHAR") ? FieldKind::Text : FieldKind::LongText;
        }
    } else if (has("BLOB") || type.isEmpty()) {
        result.kind = type.isEmpty() ? FieldKind::Other : FieldKind::Binary;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        result.kind = FieldKind::Float;
    } else if (has("BOOL")) {
        result.kind = FieldKind::Boolean;
    } else if (has("DATETIME") || has("TIMESTAMP")) {
        result.kind = FieldKind::DateTime;
    } else if (has("DATE")) {
        result.kind = FieldKind::Date;
    } else if (has("TIME")) {
        result.kind = FieldKind::Time;
    } else if (has("NUMERIC") || has("DECIMAL") || has("NUMBER") || has("MONEY")) {
        result.kind = FieldKind::Float;
        result.precision = first;
        result.scale = first > 0 ? std::max(second, 0) : -1;
    }
    return result;
}

} // namespace dal::sqlite
