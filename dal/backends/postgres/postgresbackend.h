#pragma once

#include "dal/backend.h"

namespace dal {

// PostgreSQL through libpq, loaded at the first connect ("libpq.so.5").
std::unique_ptr<Backend> createPostgresBackend();
// The same with libpq taken from clientLibrary, a soname or a path.
std::unique_ptr<Backend> createPostgresBackend(const QString &clientLibrary);

} // namespace dal
