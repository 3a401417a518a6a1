#pragma once

#include <QString>

#include <string_view>

namespace logic {

// What the export needs from a result: its exported columns in the order the grid shows them, and
// each value as exact UTF-8 text. A data set implements it over its row store; the values are read
// in place, so a million rows export without a QString or QVariant per value.
//
// Read on the thread that owns the result (the UI thread); fetchMore may block until the rows arrive.
class RowSource
{
public:
    virtual ~RowSource() = default;

    virtual int columnCount() const = 0;
    virtual QString fieldName(int column) const = 0;

    // Rows the source holds now; rows 0 to rowCount() - 1 stay readable while more are fetched.
    virtual qsizetype rowCount() const = 0;
    virtual bool isNull(qsizetype row, int column) const = 0;
    // Valid until the source changes; empty for NULL.
    virtual std::string_view valueUtf8(qsizetype row, int column) const = 0;

    // Brings further rows of the result into the source. Returns true when rowCount() grew, false when
    // the source already holds every row. May throw when fetching fails: an
    // exception whose what() is the message for the user in UTF-8.
    virtual bool fetchMore() = 0;
};

} // namespace logic
