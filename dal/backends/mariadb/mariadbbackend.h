#pragma once

#include "dal/backend.h"

namespace dal {

// MySQL and MariaDB through MariaDB Connector/C, loaded at the first connect ("libmariadb.so.3").
std::unique_ptr<Backend> createMariaDbBackend();
// The same with the client library taken from clientLibrary, a soname or a path.
std::unique_ptr<Backend> createMariaDbBackend(const QString &clientLibrary);

} // namespace dal
