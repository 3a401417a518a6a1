#pragma once

#include "dal/dberror.h"
#include "dal/fieldinfo.h"
#include "dal/options.h"
#include "dal/rowstore.h"

#include <ibase.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Thin owners of the Firebird client's handles (the classic ISC interface of libfbclient). Everything
// here runs on the connection's worker thread only.
namespace dal::firebird {

// The engine's own text for a failed call, one status line after another, as the layer's error.
// A cancelled request always reads as the layer's abort text.
DbError statusError(const ISC_STATUS *status, DbError::Kind kind = DbError::Kind::Statement);
[[noreturn]] void raise(const ISC_STATUS *status, DbError::Kind kind = DbError::Kind::Statement);
inline bool failed(const ISC_STATUS *status) { return status[0] == 1 && status[1] != 0; }
inline void check(const ISC_STATUS *status, DbError::Kind kind = DbError::Kind::Statement)
{
    if (failed(status))
        raise(status, kind);
}

class Transaction;

// The attachment as a cancel on another thread sees it, held in a shared_ptr because a late abort
// may outlive the backend. The client library hides the attachment's socket, so when a server has
// stopped answering, the one way to end the read the worker waits in is the client's own forced
// close of its side of the link.
class CancelLine
{
public:
    void attach(isc_db_handle db);
    // Before the handle is detached; an abort under way finishes first.
    void detach();

    // Marks the worker as waiting for the server, for as long as it lives.
    class Call
    {
    public:
        explicit Call(std::shared_ptr<CancelLine> line);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        std::shared_ptr<CancelLine> m_line;
    };

    // Asks the engine to raise "operation was cancelled" in the running request; returns the call
    // it was meant for, 0 when the worker was not waiting for the server.
    quint64 raise();
    // Gives the link up if that call is still waiting on the same attachment.
    void abortIfStillWaiting(quint64 call);

private:
    mutable std::mutex m_mutex;
    isc_db_handle m_db = 0;
    quint64 m_calls = 0;
    bool m_waiting = false;
    bool m_aborting = false;
    std::condition_variable m_abortDone;
};

// One attachment, shared by the backend and by everything made on it: a cursor kept after close()
// finds the handle gone (zero) instead of calling the client with a stale one.
struct Attachment
{
    isc_db_handle db = 0;
    std::set<Transaction *> transactions;  // the live ones, ended before detaching
    std::shared_ptr<CancelLine> line = std::make_shared<CancelLine>();  // the backend's, for its cancel
};

class Transaction
{
public:
    Transaction(std::shared_ptr<Attachment> attachment, bool readOnly);
    // Takes over a transaction the engine started itself (SET TRANSACTION).
    Transaction(std::shared_ptr<Attachment> attachment, isc_tr_handle started);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    isc_tr_handle *handle() { return &m_handle; }
    bool isActive() const { return m_handle != 0; }
    void commit();
    void rollback() noexcept;
    // After a COMMIT or ROLLBACK statement ran through it: forgets the handle when the engine ended it.
    void refresh();

private:
    std::shared_ptr<Attachment> m_attachment;
    isc_tr_handle m_handle = 0;
};

// One prepared statement with its described columns and row buffers.
class Statement
{
public:
    explicit Statement(std::shared_ptr<Attachment> attachment);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The text goes to the engine exactly as given (dialect 3, no placeholder rewriting).
    void prepare(Transaction &transaction, const QString &sql);
    const std::shared_ptr<CancelLine> &cancelLine() const { return m_attachment->line; }
    int type() const { return m_type; }
    bool returnsRows() const { return !m_columns.empty(); }
    bool isCursor() const { return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd; }
    FieldList fields(const FormatOptions &format) const;
    // Text columns whose described size is the wire limit (32 KiB) rather than the declaration: a
    // long VARCHAR of a one-byte charset, widened to UTF-8. Their table and column, for a catalogue look-up.
    struct Origin
    {
        int index;
        QString relation;
        QString column;
    };
    std::vector<Origin> cappedTextColumns() const;

    // Binds the '?' markers in order; every value goes as text (or its native integer, float or
    // boolean form) and the engine converts it to the marker's type. Blob markers get a blob written
    // in the transaction first.
    void bind(const QList<QVariant> &values, Transaction &transaction);
    // A select opens its cursor; a procedure call or a RETURNING clause fills the one output row.
    void execute(Transaction &transaction);
    // The next row of an open cursor into the buffers; false at the end.
    bool fetch();
    void closeCursor() noexcept;
    // The buffered row as text, blobs read through the transaction they belong to.
    void appendRow(RowStore &store, Transaction &transaction);
    // Inserted + updated + deleted rows of the last execution.
    qint64 rowsAffected();

private:
    struct Column
    {
        short type = 0;
        short scale = 0;
        short subtype = 0;
        int charset = 0;
        int length = 0;  // bytes of the buffer, as described
    };
    void describeOutput();
    void appendValue(RowStore &store, int index, Transaction &transaction);
    void readBlob(const ISC_QUAD &id, Transaction &transaction, std::string &out);
    ISC_QUAD writeBlob(const QByteArray &bytes, Transaction &transaction);

    std::shared_ptr<Attachment> m_attachment;
    isc_stmt_handle m_handle = 0;
    int m_type = 0;
    bool m_cursorOpen = false;
    std::vector<char> m_outArea;   // XSQLDA
    std::vector<Column> m_columns;
    std::vector<char> m_rowBuffer;
    std::vector<short> m_nulls;
    std::vector<char> m_inArea;    // XSQLDA of the bound values
    std::vector<std::string> m_inValues;
    std::vector<short> m_inNulls;
    std::string m_cell;
    std::string m_raw;
};

} // namespace dal::firebird
