/*
 * Hands a caller the rows of a result stream, straight from the wire while the connection is its
 * own and from memory once another statement has needed it. Result sets queue in order: fetch and
 * nextResult work on the front one, while the stream fills the back one. When the stream ends or
 * throws a DbError, finishStream drops it and frees the slot. An error met while reading ahead is
 * kept and thrown later, when the caller reaches that point.
 */
#include "dal/backends/streamcursor.h"

#include <QCoreApplication>
#include <chrono>

namespace dal {

namespace {

// Rows read ahead are kept exactly as they came; the caller's store applies its own text policy.
FormatOptions verbatim()
{
    FormatOptions format;
    format.strsTrim = false;
    format.strsEmpty2Null = false;
    return format;
}

void copyRow(const RowStore &from, qsizetype row, RowStore &to)
{
    to.beginRow();
    for (int column = 0; column < from.columnCount(); ++column) {
        if (from.isNull(row, column))
            to.addNull();
        else
            to.addUtf8(from.utf8(row, column));
    }
    to.endRow();
}

} // namespace

// The clock is read once in 1024 steps, and the interruption is sent at most once. With 20 ms gone
// at step 1024 the loop reads on; with 60 ms gone at step 2048 it interrupts, then still reads
// until End or an error. A stream that cannot be interrupted starts with the flag set and is read
// to its end.
void ResultStream::discardRest()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto patience = std::chrono::milliseconds(50);
    const Clock::time_point started = Clock::now();
    bool interrupted = !interruptible();
    try {
        for (unsigned int steps = 1; next(nullptr) != Step::End; ++steps) {
            if (!interrupted && steps % 1024 == 0 && Clock::now() - started > patience) {
                interrupt();
                interrupted = true;
            }
        }
    } catch (const DbError &) {
        // The caller no longer wants these results, nor their errors (the interruption's own included).
    }
}

void CursorSlot::release()
{
    if (active)
        active->bufferEverything();
}

void CursorSlot::abandon()
{
    if (active)
        active->cutShort();
}

// The slot holds a single cursor, so an earlier live one must be released or abandoned before this
// one replaces it.
StreamCursor::StreamCursor(std::unique_ptr<ResultStream> stream, CursorSlot *slot)
    : m_stream(std::move(stream)), m_slot(slot)
{
    if (m_slot)
        m_slot->active = this;
}

StreamCursor::~StreamCursor()
{
    if (m_stream) {
        m_stream->discardRest();
        finishStream();
    }
}

// Must run before fetch or nextResult, which take an empty queue to mean that no results are left.
void StreamCursor::start()
{
    readToNextSet();
}

FieldList StreamCursor::fields() const
{
    return m_sets.empty() ? FieldList() : m_sets.front().fields;
}

void StreamCursor::finishStream()
{
    m_stream.reset();
    // Another cursor may have taken the slot since, and its entry must stay.
    if (m_slot && m_slot->active == this)
        m_slot->active = nullptr;
    m_slot = nullptr;
}

void StreamCursor::countCommand()
{
    const qint64 affected = m_stream->affected();
    // A negative count means none was reported. Commands reporting 3, -1 and 2 give 5, and the
    // total stays -1 when none of them has a count.
    if (affected >= 0)
        m_rowsAffected = (m_rowsAffected < 0 ? 0 : m_rowsAffected) + affected;
}

void StreamCursor::readToNextSet()
{
    while (m_stream) {
        ResultStream::Step step;
        try {
            step = m_stream->next(nullptr);
        } catch (const DbError &) {
            finishStream();
            throw;
        }
        switch (step) {
        case ResultStream::Step::SetStart: {
            ResultSet set;
            set.fields = m_stream->columns();
            set.buffered.reset(set.fields, verbatim());
            m_sets.push_back(std::move(set));
            return;
        }
        case ResultStream::Step::Command:
            countCommand();
            break;
        case ResultStream::Step::End:
            finishStream();
            return;
        case ResultStream::Step::Row:
        case ResultStream::Step::SetEnd:
            break;
        }
    }
}

void StreamCursor::throwDeferredError()
{
    if (m_deferredError) {
        // The error is copied out and cleared first, so it is thrown only once.
        const DbError error = *m_deferredError;
        m_deferredError.reset();
        throw error;
    }
}

// Buffered rows go out before the stream is touched. With 130 rows buffered and maxRows 100, the
// calls return 100 and then 30.
int StreamCursor::fetch(RowStore &store, int maxRows)
{
    if (m_sets.empty()) {
        throwDeferredError();
        return 0;
    }
    ResultSet &current = m_sets.front();
    int count = 0;
    while (count < maxRows && current.nextBuffered < current.buffered.rowCount()) {
        copyRow(current.buffered, current.nextBuffered++, store);
        ++count;
    }
    // The index must return to 0 together with the emptied buffer, or rows added later would be
    // skipped.
    if (current.nextBuffered > 0 && current.nextBuffered == current.buffered.rowCount()) {
        current.buffered.reset(current.fields, verbatim());
        current.nextBuffered = 0;
    }

    // Once a further set has been queued, the stream's next rows belong to that one, so the front
    // set may read live only while it is also the back one.
    if (isLive() && &current == &m_sets.back() && !current.complete) {
        while (count < maxRows) {
            ResultStream::Step step;
            try {
                step = m_stream->next(&store);
            } catch (const DbError &) {
                current.complete = true;
                finishStream();
                throw;
            }
            if (step == ResultStream::Step::Row) {
                ++count;
                continue;
            }
            current.complete = true;
            if (step == ResultStream::Step::End)
                finishStream();
            else
                readToNextSet();  // a later statement's error surfaces here, after this set's rows
            break;
        }
    }

    // A kept error waits for a fetch that runs short on the last set. With 50 rows left and
    // maxRows 50 the call returns 50, and the next one throws.
    if (count < maxRows && m_sets.size() == 1 && !isLive())
        throwDeferredError();
    return count;
}

// Rows of the current set that were not fetched are read without a store, which skips them. If
// that read throws, the set stays at the front marked complete, and a further call moves past it.
bool StreamCursor::nextResult()
{
    if (m_sets.empty()) {
        throwDeferredError();
        return false;
    }
    ResultSet &current = m_sets.front();
    if (isLive() && &current == &m_sets.back() && !current.complete) {
        for (;;) {
            ResultStream::Step step;
            try {
                step = m_stream->next(nullptr);
            } catch (const DbError &) {
                current.complete = true;
                finishStream();
                throw;
            }
            if (step == ResultStream::Step::Row)
                continue;
            current.complete = true;
            if (step == ResultStream::Step::End)
                finishStream();
            else
                readToNextSet();
            break;
        }
    }
    m_sets.pop_front();
    if (m_sets.empty()) {
        throwDeferredError();
        return false;
    }
    return true;
}

// Fills the last set's buffer to its end, then looks for the next set, until the stream is gone.
// Errors are kept, not thrown, because this runs on behalf of another statement.
void StreamCursor::bufferEverything()
{
    while (m_stream) {
        if (!m_sets.empty() && !m_sets.back().complete) {
            ResultSet &live = m_sets.back();
            ResultStream::Step step;
            try {
                step = m_stream->next(&live.buffered);
            } catch (const DbError &error) {
                live.complete = true;
                m_deferredError = error;
                finishStream();
                return;
            }
            if (step == ResultStream::Step::Row)
                continue;
            live.complete = true;
            if (step == ResultStream::Step::End)
                finishStream();
            continue;
        }
        try {
            readToNextSet();
        } catch (const DbError &error) {
            m_deferredError = error;
            return;
        }
    }
}

void StreamCursor::cutShort()
{
    if (!m_stream)
        return;
    // The stream has to learn that the connection is going before finishStream destroys it.
    m_stream->dropConnection();
    const bool incomplete = !m_sets.empty() && !m_sets.back().complete;
    for (ResultSet &set : m_sets)
        set.complete = true;
    finishStream();
    // The error is recorded only when the last set was still being read; sets already complete
    // lose no rows.
    if (incomplete) {
        m_deferredError = DbError(DbError::Kind::Connection,
                                  QCoreApplication::translate("Quillon", "Connessione chiusa prima della fine dei risultati."));
    }
}

} // namespace dal
