/*
 * Resolves a driver id to a logging category; QtWarningMsg keeps debug and info output off by
 * default.
 */
#include "dal/tracing.h"

#include "dal/backendkinds.h"

namespace dal {

Q_LOGGING_CATEGORY(lcDal, "quillon.dal", QtWarningMsg)

TraceCategory backendTrace(const QString &driverId)
{
    const BackendKind *kind = findBackendKind(driverId);
    return kind ? kind->trace : &lcDal;
}

} // namespace dal
