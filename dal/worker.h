#pragma once

#include "dal/backend.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QThread;

namespace dal {

class PendingWork;

using BackendFactory = std::function<std::unique_ptr<Backend>(const QString &driverId)>;

// What one job hands back to the calling thread. Only values cross: rows, columns, counts, texts.
struct JobResult
{
    std::optional<DbError> error;
    quint64 cursorId = 0;     // the worker-side cursor a data set keeps for its next packets
    FieldList fields;
    RowStore rows;
    bool exhausted = true;
    qint64 rowsAffected = -1;
    QString text;
};

// Serialises Backend::cancel(), called from the UI thread, against the worker starting, freeing or
// reusing statements. A cancel reaches the backend only while a cancellable job runs, so a late
// Cancel press never hits the next statement; it is also recorded, because some engines let a
// cancelled statement end normally and it must still be reported as aborted.
class CancelGate
{
public:
    // UI thread.
    void cancel(quint64 token);  // 0: whatever runs now
    bool canCancel() const;

    // Worker thread.
    void setTarget(Backend *backend);
    bool begin(quint64 token, bool cancellable);  // false: cancelled before it started
    // Work a job left for right after itself (a packet read ahead) runs for whatever is queued
    // behind it: a cancel of any later job reaches it, and that job then ends as cancelled.
    void beginFollowUp(quint64 token);
    bool end();                                   // true: a cancel was requested while it ran
    bool cancelRequested() const;

private:
    mutable std::mutex m_mutex;
    Backend *m_target = nullptr;
    bool m_running = false;
    bool m_requested = false;
    bool m_followUp = false;
    quint64 m_runningToken = 0;
    quint64 m_lastStarted = 0;
    quint64 m_cancelBeforeStart = 0;
};

// The worker thread's side of a connection: the backend and the cursors of open data sets.
// Every member is used on the worker thread only.
class Session
{
public:
    explicit Session(CancelGate &gate);
    ~Session();

    // Throws DbError when no connection is open.
    Backend &backend();
    bool isOpen() const;
    // A fresh backend for the settings' driver, opened; the previous one is closed first.
    void connect(const ConnectionSettings &settings, const BackendFactory &factory);
    void disconnect();
    // A backend of that kind for rules that need no open connection (identifier quoting).
    Backend &ruleBackend(const QString &driverId, const BackendFactory &factory);

    quint64 adopt(std::unique_ptr<Cursor> cursor);
    Cursor *cursor(quint64 id);
    // Moves a cursor to the list freed once the running job has left the cancel gate.
    void release(quint64 id);
    void retire(std::unique_ptr<Cursor> cursor);
    void freeRetired();

    bool cancelRequested() const { return m_gate.cancelRequested(); }

    // A packet a cursor read before anyone asked for it, so that reading the next one overlaps
    // with the caller's use of the last; kept until the next fetch of that cursor takes it or
    // the cursor is released.
    struct ReadAhead
    {
        RowStore rows;
        bool exhausted = false;
        std::optional<DbError> error;  // the read failed: the next fetch reports it
    };
    void keepReadAhead(quint64 id, ReadAhead packet);
    std::optional<ReadAhead> takeReadAhead(quint64 id);

    // Work the running job leaves for right after itself, ahead of anything queued meanwhile.
    using FollowUp = std::function<void(Session &)>;
    void runNext(FollowUp work) { m_followUps.push_back(std::move(work)); }
    std::vector<FollowUp> takeFollowUps() { return std::exchange(m_followUps, {}); }

    // Runs body; when it fails because the link was lost and automatic reconnection is on, reopens
    // the connection once with the same settings and runs body again. Cursors of other data sets
    // die with the old link.
    template <typename F>
    auto withReconnect(bool autoReconnect, F &&body) -> decltype(body())
    {
        try {
            return body();
        } catch (const DbError &error) {
            // A Read only refusal is made before anything is sent: the link needs no probe.
            if (!autoReconnect || error.kind() == DbError::Kind::Cancelled || error.kind() == DbError::Kind::ReadOnly
                || cancelRequested())
                throw;
            // A link lost by an earlier statement only says "not open" now; why it cannot be
            // opened again (the server refuses, is unreachable) is what the user needs to hear.
            const bool lostEarlier = !isOpen();
            std::optional<DbError> reopenError;
            if (!reopenIfLinkLost(reopenError)) {
                if (lostEarlier && reopenError)
                    throw *reopenError;
                throw;
            }
        }
        if (cancelRequested())
            throw DbError(DbError::Kind::Cancelled, operationAbortedText());
        return body();
    }

    int reconnects() const { return m_reconnects; }

private:
    // False when the link is alive or could not be opened again; then failure holds the reason
    // of a failed reopening.
    bool reopenIfLinkLost(std::optional<DbError> &failure);
    void dropCursors();

    CancelGate &m_gate;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<Backend> m_ruleBackend;
    ConnectionSettings m_settings;
    std::map<quint64, std::unique_ptr<Cursor>> m_cursors;
    std::vector<std::unique_ptr<Cursor>> m_retired;
    std::map<quint64, ReadAhead> m_readAhead;
    std::vector<FollowUp> m_followUps;
    quint64 m_nextCursorId = 1;
    int m_reconnects = 0;
};

// One thread per connection that owns the backend (Qt SQL connections and client handles are bound
// to the thread that made them) and runs jobs in the order they were queued.
class Worker
{
public:
    using Job = std::function<void(Session &, JobResult &)>;

    struct Ticket
    {
        quint64 token = 0;
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        JobResult result;
        PendingWork *notify = nullptr;  // guarded by mutex; told through a queued call
    };

    Worker();
    ~Worker();  // runs what is queued, frees the session on the worker thread, joins

    // Queues a job; its end is reported through the ticket.
    void submit(Job job, bool cancellable, std::shared_ptr<Ticket> ticket);
    // Queues a job nobody waits for (freeing a cursor).
    void post(Job job, quint64 token);

    CancelGate &gate() { return m_gate; }

private:
    struct Item
    {
        Job job;
        bool cancellable = false;
        quint64 token = 0;
        std::shared_ptr<Ticket> ticket;
        bool followUp = false;
    };
    void loop();
    void runItem(Session &session, Item &item);

    CancelGate m_gate;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    QThread *m_thread = nullptr;
};

} // namespace dal
