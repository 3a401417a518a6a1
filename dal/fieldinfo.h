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

struct FieldInfo
{
    QString name;
    FieldKind kind = FieldKind::Text;
    // Declared length in characters for text; 0 for kinds without a size (dates, numbers, booleans).
    int size = 0;

    bool isNumeric() const { return kind == FieldKind::Integer || kind == FieldKind::Float; }
    bool isString() const { return kind == FieldKind::Text; }
};

using FieldList = QList<FieldInfo>;

} // namespace dal
