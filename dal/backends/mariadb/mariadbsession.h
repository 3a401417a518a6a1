#pragma once

#include "dal/backends/mariadb/mariadblibrary.h"
#include "dal/dberror.h"

#include <atomic>
#include <functional>

namespace dal::my {

// What the MySQL backend shares with the streams reading from its connection. Lives on the worker
// thread, except cancelRequested, which cancel() sets from the UI thread.
struct Session
{
    const Api *api = nullptr;
    MYSQL *mysql = nullptr;
    int maxStringSize = 8192;
    QString password;  // only to hide it from messages
    std::atomic<bool> cancelRequested{false};
    // Stops the running statement on the server without it counting as the user's cancel.
    std::function<void()> stopStatement;

    // The connection's last error, classified: a lost link, a cancel this session asked for, or a
    // statement error (the engine's refusal to write in a read-only transaction among them:
    // Kind::ReadOnly is the layer's own refusal).
    DbError lastError() const;
    DbError statementError(MYSQL_STMT *statement) const;

private:
    DbError classify(unsigned int code, const char *text) const;
};

} // namespace dal::my
