#pragma once

#include <QList>
#include <QString>

namespace dal {

enum class FieldKind {
    Integer,   // integers of every width
    Float,     // floating point, and exact decimals (they arrive as their exact text; see RowStore)
    Boolean,
    Text,      // strings up to the connection's MaxStringSize
    LongText,  // strings declared longer than MaxStringSize, and text blobs
    Date,
    Time,
    DateTime,
    Binary,
    Other,
};

// Where a column's values come from, as the driver reports it. Everything empty means the driver
// named no table: an expression, a constant, or a driver that does not tell.
struct FieldOrigin
{
    QString schema;  // schema (PostgreSQL), database (MariaDB, attached SQLite file); empty where the kind has none
    QString table;
    QString column;
    // PostgreSQL describes a column by its table's oid and the column's number; the names cost a
    // catalogue lookup, made only when the update path needs them (Backend::nameOrigins).
    quint32 tableOid = 0;
    int columnNumber = 0;
    // The driver answers for every column, so no table means an expression. Unset where a driver
    // may simply not know (ODBC), and there a result without any known origin says nothing.
    bool reported = false;

    bool isKnown() const { return !table.isEmpty() || tableOid != 0; }
    bool needsNames() const { return table.isEmpty() && tableOid != 0; }
};

struct FieldInfo
{
    FieldInfo() = default;
    FieldInfo(QString name, FieldKind kind = FieldKind::Text, int size = 0)
        : name(std::move(name)), kind(kind), size(size)
    {
    }

    QString name;
    FieldKind kind = FieldKind::Text;
    // Declared length in characters for text; 0 for kinds without a size (dates, numbers, booleans).
    int size = 0;
    // A fixed-length text (CHAR) the engine pads with blanks to its size: its trailing blanks are
    // padding, not part of the value.
    bool padded = false;
    // A four-byte floating-point column (REAL, FLOAT): MariaDB's server writes it in six digits,
    // which stand for several stored values.
    bool singlePrecision = false;
    FieldOrigin origin;

    bool isNumeric() const { return kind == FieldKind::Integer || kind == FieldKind::Float; }
    bool isString() const { return kind == FieldKind::Text; }
};

using FieldList = QList<FieldInfo>;

} // namespace dal
