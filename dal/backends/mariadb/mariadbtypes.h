#pragma once

#include "dal/backends/mariadb/mariadblibrary.h"
#include "dal/fieldinfo.h"

namespace dal::my {

// How a value's bytes from the server become the layer's text.
enum class Conversion : unsigned char {
    None,  // already text in the connection's character set (utf8mb4)
    Hex,   // binary strings and blobs: lower-case hexadecimal
    Bits,  // BIT(n) arrives as big-endian bytes: its unsigned number
};

struct ColumnType
{
    FieldKind kind = FieldKind::Other;
    int size = 0;  // characters of a text column, 0 when not text
    Conversion conversion = Conversion::None;
};

// A result column as the layer sees it. The server states string widths in bytes of the result
// character set; size is in characters. Text declared longer than maxStringSize, and TEXT types,
// are LongText.
ColumnType columnType(const Api &api, const MYSQL_FIELD &field, int maxStringSize);

// A table column from information_schema.COLUMNS: DATA_TYPE and CHARACTER_MAXIMUM_LENGTH.
ColumnType declaredType(const QString &dataType, qint64 characterLength, int maxStringSize);

} // namespace dal::my
