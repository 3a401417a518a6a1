#pragma once

#include "dal/dberror.h"

#include <QString>

#include <exception>

namespace ui {

// Work whose one expected failure is the database's: its message goes to `report`. Anything else
// it throws is a fault of the program and goes on up. Returns whether the work ran to its end.
template <typename Report, typename Work>
bool reportingDatabaseFailures(Report report, Work work)
{
    try {
        work();
        return true;
    } catch (const dal::DbError &error) {
        report(error.message());
    }
    return false;
}

// What a handler's work throws ends as one message handed to `report` (the log, or the error
// box); nothing escapes into Qt's event loop. The data layer has already taken any password out of
// its messages. Returns whether the work ran to its end.
template <typename Report, typename Work>
bool reportingFailures(Report report, Work work)
{
    try {
        return reportingDatabaseFailures(report, work);
    } catch (const std::exception &error) {
        report(QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace ui
