#pragma once

#include "dal/backends/postgres/postgreslibrary.h"
#include "dal/dberror.h"

#include <atomic>
#include <functional>

namespace dal::pg {

// What the PostgreSQL backend shares with the streams reading from its connection. Lives on the
// worker thread, except cancelRequested, which cancel() sets from the UI thread.
struct Session
{
    const pg::Api *api = nullptr;
    PGconn *conn = nullptr;
    int maxStringSize = 8192;
    QString password;  // only to hide it from messages
    std::atomic<bool> cancelRequested{false};
    // Stops the running statement on the server without it counting as the user's cancel.
    std::function<void()> stopStatement;

    // The error a failed result reports, classified: a lost link, a cancel this session asked for,
    // or a statement error (the engine's refusal to write in a read-only transaction among them:
    // Kind::ReadOnly is the layer's own refusal).
    DbError resultError(const PGresult *result) const;
    // The connection's last error (a query that could not even be sent).
    DbError connectionError() const;
    bool linkBroken() const;
};

} // namespace dal::pg
