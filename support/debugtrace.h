#pragma once

#include <QLoggingCategory>
#include <QString>

#include <atomic>

namespace support {

// Trace output for developers: the logging category "quillon.trace" at debug level, which Qt's
// default handler writes to standard error (silence it with QT_LOGGING_RULES="quillon.trace=false").
// It never reaches the window, the activity log or a file.
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

// Sends only while greater than 0. Atomic because a worker thread may trace while a test changes it.
extern std::atomic<int> DebugTraceLevel;

// The text goes out unchanged: no time stamp, no prefix; the handler's own line end is the boundary.
void DebugTrace(const QString &text);

} // namespace support
