#pragma once

#include "dal/backend.h"

#include <deque>
#include <memory>
#include <optional>

namespace dal {

// One engine's reading of a statement's results straight off the wire, one item at a time. The
// engine's connection can run nothing else until the stream has reached End.
class ResultStream
{
public:
    enum class Step {
        Row,       // one row, appended to the store (or skipped when none is given)
        SetStart,  // a result set begins; columns() describes it
        SetEnd,    // the current result set has no more rows
        Command,   // a statement without rows finished; affected() tells how many rows it touched
        End,       // nothing more: the connection is free again
    };

    virtual ~ResultStream() = default;
    // Throws DbError for an error the server reported; the connection is free again when it does.
    virtual Step next(RowStore *store) = 0;
    virtual FieldList columns() const = 0;
    virtual qint64 affected() const = 0;
    // Gives up the rest of the results, leaving the connection free; never throws. Reads them off
    // the wire for a moment, then, if they keep coming and the stream is interruptible(), stops the
    // statement on the server rather than read a huge result nobody will look at.
    virtual void discardRest();
    // Whether stopping the statement loses nothing but the rows being discarded: one statement in
    // the text, and no transaction that an error would spoil.
    virtual bool interruptible() const { return false; }
    virtual void interrupt() {}
    // The connection is about to be closed under the stream: free what it holds without reading more.
    virtual void dropConnection() {}
};

class StreamCursor;

// The backend's record of the cursor that is still reading from its connection.
struct CursorSlot
{
    StreamCursor *active = nullptr;
    // Reads the active cursor's remaining results into memory so the connection can run something
    // else; the cursor stays usable.
    void release();
    // The connection goes away: the active cursor reports its rows as cut short.
    void abandon();
};

// A cursor over a ResultStream. Rows go straight from the wire into the caller's store; only when the
// connection is needed for another statement are the remaining rows buffered (CursorSlot::release).
// A text of several statements yields its result sets in order: the cursor starts on the first one
// (commands before it are counted in rowsAffected) and nextResult() moves on. An error of a later
// statement is thrown by the fetch that reaches it.
class StreamCursor : public Cursor
{
public:
    StreamCursor(std::unique_ptr<ResultStream> stream, CursorSlot *slot);
    ~StreamCursor() override;

    // Reads up to the first result set (or to the end); throws the first statement's error.
    void start();

    FieldList fields() const override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    int fetch(RowStore &store, int maxRows) override;
    bool nextResult() override;

private:
    friend struct CursorSlot;

    struct ResultSet
    {
        FieldList fields;
        RowStore buffered;  // rows read ahead of the caller, kept verbatim
        qsizetype nextBuffered = 0;
        bool complete = false;
    };

    bool isLive() const { return m_stream != nullptr; }
    // Reads commands after a finished result set until the next result set or the end.
    void readToNextSet();
    void countCommand();
    void finishStream();
    void bufferEverything();
    void cutShort();
    void throwDeferredError();

    std::unique_ptr<ResultStream> m_stream;
    CursorSlot *m_slot;
    std::deque<ResultSet> m_sets;  // front: the current set; while live, back() is the one being read
    qint64 m_rowsAffected = -1;
    std::optional<DbError> m_deferredError;
};

} // namespace dal
