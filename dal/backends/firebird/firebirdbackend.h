#pragma once

#include "dal/backend.h"

namespace dal {

// The "IB" kind: Interbase/Firebird through the Firebird client library (libfbclient).
// "Database=" takes a file path, opened embedded, or "host:path" / "host/port:path" through a server.
std::unique_ptr<Backend> createFirebirdBackend();

} // namespace dal
