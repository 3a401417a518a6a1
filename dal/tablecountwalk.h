#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace dal {

class DbError;
class MetaInfoQuery;
class Query;

// What the caller does at each step of a count of every table; every member must be set.
struct TableCountSteps
{
    // Asked before each table with the number counted so far; false ends the walk there.
    std::function<bool(qsizetype counted)> goOn;
    // A table counted: its name, the count as the server wrote it, and as a number.
    std::function<void(const QString &table, const QString &countText, qint64 count)> counted;
    // A table that could not be counted, skipped; the walk goes on unless the link is gone.
    std::function<void(const DbError &error)> skipped;
    // After each table counted, so that a long walk leaves the machine breathing.
    std::function<void()> pause;
};

struct TableCountResult
{
    qsizetype counted = 0;
    // Why the walk ended early when the link to the server went and would not come back: every
    // table after it would have failed too.
    std::optional<QString> lostConnection;
};

// Counts the rows of every table of the list (a table list with SCHEMA_NAME and TABLE_NAME) with one
// SELECT COUNT(*) each, run on counter; the server's catalogue schemas are left out. Throws DbError
// when the list itself cannot be read or walked.
TableCountResult countEveryTable(MetaInfoQuery &tables, Query &counter, const TableCountSteps &steps);

} // namespace dal
