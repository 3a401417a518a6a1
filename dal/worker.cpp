/*
 * Runs a connection's jobs one after another on a thread of its own, where the backend and its
 * cursors are made, used and freed. A job goes from submit or post into the queue, and loop hands
 * it to runItem, which brackets it with the gate's begin and end and publishes the result through
 * the ticket. The gate's mutex keeps a cancel from another thread from meeting a backend that is
 * being swapped or closed. Cursors released during a job are therefore parked, and freed once no
 * cancel can reach them.
 */
#include "dal/worker.h"

#include "dal/backends/connectionfields.h"
#include "dal/secrets.h"
#include "dal/tracing.h"
#include "dal/waiter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

namespace dal {

namespace {

// Where the link goes, never with what it logs in.
void traceConnecting(const ConnectionSettings &settings)
{
    if (!lcDal().isDebugEnabled())
        return;
    QStringList shown;
    for (const char *name : {"DataSource", "Server", "Port", "Database", "User_Name"}) {
        const QString value = settings.params.value(QLatin1String(name));
        if (!value.isEmpty())
            shown << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    }
    qCDebug(lcDal).noquote() << "connecting to" << settings.driverId << shown.join(QLatin1Char(' '))
                             << (settings.tx.readOnly ? "read only" : "read-write");
}

} // namespace

void CancelGate::cancel(quint64 token)
{
    std::lock_guard lock(m_mutex);
    // Token 0 matches whatever cancellable job is running. The backend is called with the lock
    // held, so the job cannot get past end() and free its statement meanwhile.
    if (m_running && (token == 0 || token == m_runningToken)) {
        m_requested = true;
        if (m_target) {
            qCDebug(lcDal) << "cancel requested of" << m_target->driverId();
            m_target->cancel();
        }
    } else if (token > m_lastStarted) {
        // The job is still queued. With 7 started last, cancel(9) is kept here, begin(8) runs as
        // usual and begin(9) returns false. Token 0 never gets here, being greater than nothing.
        m_cancelBeforeStart = token;
    }
}

bool CancelGate::canCancel() const
{
    std::lock_guard lock(m_mutex);
    return m_target && m_target->canCancel();
}

void CancelGate::setTarget(Backend *backend)
{
    // Taking the lock waits for a cancel in progress to leave the backend alone.
    std::lock_guard lock(m_mutex);
    m_target = backend;
}

bool CancelGate::begin(quint64 token, bool cancellable)
{
    std::lock_guard lock(m_mutex);
    m_lastStarted = token;
    // Token 0 is left out because 0 in m_cancelBeforeStart means that no cancel is waiting.
    if (m_cancelBeforeStart == token && token != 0) {
        m_cancelBeforeStart = 0;
        return false;
    }
    // For a job that is not cancellable this stays false, and a cancel naming it then matches
    // neither branch of cancel().
    m_running = cancellable;
    m_runningToken = token;
    m_requested = false;
    return true;
}

bool CancelGate::end()
{
    std::lock_guard lock(m_mutex);
    const bool requested = m_running && m_requested;
    m_running = false;
    m_requested = false;
    return requested;
}

bool CancelGate::cancelRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_running && m_requested;
}

Session::Session(CancelGate &gate) : m_gate(gate) {}

Session::~Session()
{
    disconnect();
    m_ruleBackend.reset();
}

Backend &Session::backend()
{
    if (!m_backend || !m_backend->isOpen())
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Connessione non aperta."));
    return *m_backend;
}

bool Session::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

void Session::connect(const ConnectionSettings &settings, const BackendFactory &factory)
{
    disconnect();
    refuseNulCharacters(settings.params);
    std::unique_ptr<Backend> backend = factory(settings.driverId);
    if (!backend)
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Driver \"%1\" non disponibile in questa installazione.").arg(settings.driverId));
    traceConnecting(settings);
    QElapsedTimer clock;
    clock.start();
    try {
        backend->open(settings);
    } catch (const DbError &error) {
        qCDebug(lcDal) << "connect failed:" << scrubSecrets(error.message(), settings.params);
        throw;
    }
    qCDebug(lcDal) << "connected in" << clock.elapsed() << "ms";
    // Kept only after open succeeded: on failure the new backend dies with this call and the
    // session stays unconnected. Until setTarget the gate has no backend, so a cancel during open
    // is at most recorded.
    m_settings = settings;
    m_backend = std::move(backend);
    m_gate.setTarget(m_backend.get());
}

void Session::disconnect()
{
    // The order matters: clearing the target waits out a cancel in progress, the cursors go while
    // the backend they use still exists, and only then is the link closed.
    m_gate.setTarget(nullptr);
    dropCursors();
    if (m_backend) {
        qCDebug(lcDal) << "disconnecting from" << m_backend->driverId();
        try {
            m_backend->close();
        } catch (const DbError &) {
            // Closing a link that is already gone must not keep the connection from closing.
        }
        m_backend.reset();
    }
}

Backend &Session::ruleBackend(const QString &driverId, const BackendFactory &factory)
{
    // The connection's own backend serves even when its link is down. Otherwise one unopened
    // backend is kept for reuse and replaced when another driver is asked for.
    if (m_backend && m_backend->driverId() == driverId)
        return *m_backend;
    if (!m_ruleBackend || m_ruleBackend->driverId() != driverId)
        m_ruleBackend = factory(driverId);
    if (!m_ruleBackend)
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Driver \"%1\" non disponibile in questa installazione.").arg(driverId));
    return *m_ruleBackend;
}

quint64 Session::adopt(std::unique_ptr<Cursor> cursor)
{
    // Ids start at 1, which leaves 0 free to mean "no cursor" in JobResult.
    const quint64 id = m_nextCursorId++;
    m_cursors.emplace(id, std::move(cursor));
    return id;
}

Cursor *Session::cursor(quint64 id)
{
    const auto it = m_cursors.find(id);
    return it == m_cursors.end() ? nullptr : it->second.get();
}

void Session::release(quint64 id)
{
    const auto it = m_cursors.find(id);
    if (it == m_cursors.end())
        return;
    // Destroying the cursor here could pull the statement from under a cancel, which can still
    // arrive until the job has passed end().
    m_retired.push_back(std::move(it->second));
    m_cursors.erase(it);
}

void Session::retire(std::unique_ptr<Cursor> cursor)
{
    if (cursor)
        m_retired.push_back(std::move(cursor));
}

void Session::freeRetired()
{
    m_retired.clear();
}

void Session::dropCursors()
{
    // Called with no cancel able to reach the backend: the cursors go before the link they use.
    m_retired.clear();
    m_cursors.clear();
}

bool Session::reopenIfLinkLost(std::optional<DbError> &failure)
{
    if (!m_backend)
        return false;
    bool alive = false;
    try {
        // Both must hold; a probe that throws counts as a lost link.
        alive = m_backend->isOpen() && m_backend->isAlive();
    } catch (const DbError &) {
        alive = false;
    }
    // On a live link the statement itself was at fault: returning false with failure unset makes
    // withReconnect rethrow the first error instead of running the body again.
    if (alive)
        return false;
    qCDebug(lcDal) << "link to" << m_backend->driverId() << "lost; opening it again";
    m_gate.setTarget(nullptr);
    dropCursors();
    bool reopened = false;
    try {
        m_backend->close();
    } catch (const DbError &) {
    }
    try {
        m_backend->open(m_settings);
        reopened = true;
        ++m_reconnects;
    } catch (const DbError &error) {
        reopened = false;
        failure = error;
        qCDebug(lcDal) << "reopening failed:" << scrubSecrets(error.message(), m_settings.params);
    }
    // The target is set again even when reopening failed: m_backend is kept, so a later
    // withReconnect can try once more with the same settings.
    m_gate.setTarget(m_backend.get());
    return reopened;
}

Worker::Worker()
{
    // Started in the body, once the queue, mutex and gate are constructed, because loop uses them
    // at once.
    m_thread = QThread::create([this] { loop(); });
    m_thread->setObjectName(QStringLiteral("dal-worker"));
    m_thread->start();
}

Worker::~Worker()
{
    {
        std::lock_guard lock(m_queueMutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_thread->wait();
    delete m_thread;
}

void Worker::submit(Job job, bool cancellable, std::shared_ptr<Ticket> ticket)
{
    {
        std::lock_guard lock(m_queueMutex);
        // Braced initialisers are evaluated left to right, so the token is read before the ticket
        // is moved from. The ticket must not be null.
        m_queue.push_back(Item{std::move(job), cancellable, ticket->token, std::move(ticket)});
    }
    m_queueChanged.notify_one();
}

void Worker::post(Job job, quint64 token)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(Item{std::move(job), false, token, nullptr});
    }
    m_queueChanged.notify_one();
}

void Worker::loop()
{
    // The session is made and freed here: backends must live and die on this thread.
    Session session(m_gate);
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // The wait ends with an empty queue only when stopping, so jobs queued before that
            // still run.
            if (m_queue.empty())
                break;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        runItem(session, item);
    }
}

void Worker::runItem(Session &session, Item &item)
{
    JobResult result;
    bool cancelled = false;
    // After false neither the job nor end() runs: begin has left the gate idle, and the default
    // result only gets its Cancelled error below.
    if (!m_gate.begin(item.token, item.cancellable)) {
        cancelled = true;
    } else {
        // An exception leaving the thread's function would end the process, so whatever a job
        // throws becomes an error in its result.
        try {
            item.job(session, result);
        } catch (const DbError &error) {
            result.error = error;
        } catch (const std::exception &error) {
            result.error = DbError(DbError::Kind::Usage, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            result.error = DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Errore sconosciuto nel motore di database."));
        }
        cancelled = m_gate.end();
    }
    if (cancelled) {
        // Whatever the engine said, a statement the user cancelled is reported as aborted and its
        // cursor is dropped; rows that had already arrived are still handed over.
        result.error = DbError(DbError::Kind::Cancelled, operationAbortedText());
        if (result.cursorId)
            session.release(result.cursorId);
        result.cursorId = 0;
        result.exhausted = true;
    }
    // Only now, with no cancel able to reach it, may a statement be freed.
    session.freeRetired();

    if (!item.ticket)
        return;
    const std::shared_ptr<Ticket> ticket = item.ticket;
    {
        std::lock_guard lock(ticket->mutex);
        ticket->result = std::move(result);
        ticket->done = true;
        if (PendingWork *work = ticket->notify) {
            const quint64 token = ticket->token;
            // Queued because the PendingWork lives on the waiting thread. Qt drops the call if the
            // object is destroyed before delivery, and the token lets markFinished ignore a reply
            // meant for another request.
            QMetaObject::invokeMethod(work, [work, token] { work->markFinished(token); }, Qt::QueuedConnection);
        }
    }
    // Wakes a thread blocked on the ticket itself, which serves no events and would not see the
    // queued call.
    ticket->doneChanged.notify_all();
}

} // namespace dal
