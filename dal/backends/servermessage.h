#pragma once

#include "dal/fieldinfo.h"

#include <QString>

namespace dal {

// A client library's message as one line for the activity log, with every occurrence of the
// password hidden: libraries echo parameter values in some of their messages.
QString serverMessage(const QString &raw, const QString &password);

// The name the field list gives a column's kind ("Integer", "LongText", ...).

} // namespace dal
