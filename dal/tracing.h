#pragma once

#include <QLoggingCategory>
#include <QString>

namespace dal {

// Developer traces of the data-access layer, off unless asked for: one category for the layer
// ("quillon.dal": connections opened, closed and reopened, cancels) and one per backend
// ("quillon.dal.sqlite", ".pg", ".mariadb", ".firebird", ".odbc", named in dal/backendkinds.cpp:
// statements and writes), so that
// QT_LOGGING_RULES="quillon.dal.pg.debug=true" follows one kind alone. No trace carries a
// password or the text of a statement, which may hold one.
Q_DECLARE_LOGGING_CATEGORY(lcDal)

// The category of the backend that serves this driver id; the layer's own for an unknown id. A
// function, as qCDebug(backendTrace(id)) wants one.
using TraceCategory = const QLoggingCategory &(*)();
TraceCategory backendTrace(const QString &driverId);

} // namespace dal
