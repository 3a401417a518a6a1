#pragma once

#include "dal/backend.h"
#include "dal/tracing.h"

#include <QLatin1StringView>

#include <memory>
#include <span>

namespace dal {

// The data layer's half of a connection kind: the driver identifier a connection names and the
// backend that serves it. The window's half (tab, fields, stored keys) is keyed by the same
// identifier, so an eighth kind is one row here, one row there and one folder of dal/backends/.
struct BackendKind
{
    QLatin1StringView driverId;
    std::unique_ptr<Backend> (*create)();
    // The backend's developer trace (dal/tracing.h).
    TraceCategory trace;
};

// Every kind this build serves; all of them are always compiled in.
std::span<const BackendKind> backendKinds();

// Null for an identifier no row names (compared exactly, as connections spell them).
const BackendKind *findBackendKind(const QString &driverId);

} // namespace dal
