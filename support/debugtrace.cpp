/*
 * Sends trace text to a Qt logging category, gated by an atomic level before the category's own
 * filter applies.
 */
#include "support/debugtrace.h"

#include <QDebug>

namespace support {

Q_LOGGING_CATEGORY(lcTrace, "quillon.trace")

std::atomic<int> DebugTraceLevel{1};

void DebugTrace(const QString &text)
{
    if (DebugTraceLevel.load(std::memory_order_relaxed) > 0)
        qCDebug(lcTrace).noquote().nospace() << text;
}

} // namespace support
