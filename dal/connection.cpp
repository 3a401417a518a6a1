/*
 * Runs a connection's work as jobs on a worker thread and makes the caller wait for the outcome.
 * Connecting, quoting and the run variants all go through runWith, which refuses a second
 * operation while one is waiting, submits the job with a ticket and takes the result from that
 * ticket. Errors are scrubbed of secrets on the way back. The worker is made on first use and, for
 * a connection opened by definition, may be handed back to the pool on disconnect.
 */
#include "dal/connection.h"

#include "dal/connectionpool.h"
#include "dal/dataset.h"
#include "dal/secrets.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <utility>

namespace dal {

namespace {
// Clears the busy flag however the wait ends.
class BusyGuard
{
public:
    // A wait that serves events can let a second operation start on the same thread, and it is
    // refused here. Since a throwing constructor runs no destructor, the flag of the operation
    // already waiting stays set.
    explicit BusyGuard(bool &busy) : m_busy(busy)
    {
        if (m_busy)
            throw DbError(DbError::Kind::Usage,
                          QCoreApplication::translate("Quillon", "La connessione sta già eseguendo un'altra operazione."));
        m_busy = true;
    }
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool &m_busy;
};

// How often a polled wait calls its poll: often enough for a count that moves smoothly and a Cancel
// that answers at once, seldom enough to cost nothing beside the work.
constexpr int PollIntervalMs = 20;

void pollUntilFinished(PendingWork &work, const std::function<bool()> &poll)
{
    // Without an event dispatcher there is nothing to serve between polls, so the wait simply
    // blocks and poll is not called.
    if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) {
        work.blockUntilFinished();
        return;
    }
    bool polling = true;
    while (!work.isFinished()) {
        // Once poll has said no it is not asked again, but the loop goes on until the job has
        // really ended.
        if (polling && !poll()) {
            polling = false;
            work.cancel();
        }
        work.serveEventsFor(PollIntervalMs, QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace

Connection::Connection(QObject *parent) : QObject(parent), m_factory(&createBackend) {}

Connection::~Connection()
{
    // The owner is going away: close without telling it.
    const QSignalBlocker blocker(this);
    // The data sets let go of the connection before the worker is destroyed; those already deleted
    // read as null.
    for (const QPointer<DataSet> &dataSet : std::as_const(m_dataSets)) {
        if (dataSet)
            dataSet->forgetConnection();
    }
    m_dataSets.clear();
    m_worker.reset();  // frees the session, cursors and backend on the worker thread
}

void Connection::setBackendFactory(BackendFactory factory)
{
    m_factory = std::move(factory);
    // The stored rule came from a backend of the previous factory.
    m_quoter = {};
}

Worker &Connection::worker()
{
    if (!m_worker)
        m_worker = std::make_unique<Worker>();
    return *m_worker;
}

DbError Connection::scrubbed(const DbError &error) const
{
    // Only the message changes; the kind and native code stay for callers that test them.
    return DbError(error.kind(), scrubSecrets(error.message(), m_params), error.nativeCode());
}

JobResult Connection::run(Worker::Job job, ExecutionMode mode, bool cancellable)
{
    JobResult result = runKeepingResult(std::move(job), mode, cancellable);
    if (result.error)
        throw *result.error;
    return result;
}

JobResult Connection::runKeepingResult(Worker::Job job, ExecutionMode mode, bool cancellable)
{
    return runWith(std::move(job), mode, cancellable, nullptr);
}

JobResult Connection::runPolling(Worker::Job job, const std::function<bool()> &poll)
{
    return runWith(std::move(job), ExecutionMode::CancelDialog, true, &poll);
}

// The job, the hooks and this call share the ticket. Its mutex guards the result and the done
// flag, and waiting with a predicate means that a job finished before the wait begins is not
// missed.
JobResult Connection::runWith(Worker::Job job, ExecutionMode mode, bool cancellable, const std::function<bool()> *poll)
{
    const BusyGuard busy(m_busy);
    Worker &w = worker();
    auto ticket = std::make_shared<Worker::Ticket>();
    ticket->token = m_nextToken++;
    const quint64 token = ticket->token;
    PendingWork work(mode, token,
                     PendingWork::Hooks{
                         [&w, cancellable] { return cancellable && w.gate().canCancel(); },
                         [&w, token] { w.gate().cancel(token); },
                         [ticket] {
                             std::unique_lock lock(ticket->mutex);
                             ticket->doneChanged.wait(lock, [&] { return ticket->done; });
                         },
                         [ticket](std::chrono::microseconds budget) {
                             std::unique_lock lock(ticket->mutex);
                             return ticket->doneChanged.wait_for(lock, budget, [&] { return ticket->done; });
                         },
                     });
    {
        std::lock_guard lock(ticket->mutex);
        // Set before the job is submitted, so that even a job that ends at once finds the wait to
        // notify.
        ticket->notify = &work;
    }
    // Declared after work and so destroyed before it: the ticket's pointer is cleared while work
    // still exists, also when the wait throws.
    struct Detach
    {
        Worker::Ticket &ticket;
        ~Detach()
        {
            std::lock_guard lock(ticket.mutex);
            ticket.notify = nullptr;
        }
    } detach{*ticket};
    w.submit(std::move(job), cancellable, ticket);
    if (poll)
        pollUntilFinished(work, *poll);
    else
        currentWaiter().wait(work);
    // A waiter that returned early must not hand back a result that is still being written.
    work.blockUntilFinished();

    JobResult result;
    {
        std::lock_guard lock(ticket->mutex);
        result = std::move(ticket->result);
    }
    if (result.error)
        result.error = scrubbed(*result.error);
    return result;
}

// Returns without waiting and without the busy check, so no result or error comes back through
// this call.
void Connection::post(Worker::Job job)
{
    worker().post(std::move(job), m_nextToken++);
}

void Connection::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    if (m_busy)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "La connessione sta già eseguendo un'altra operazione."));
    // Whichever way this ends (a failed connect too), the link whose rule was taken is gone.
    m_quoter = {};
    if (!connected) {
        // The loop walks a copy, so a data set that detaches while closing cannot disturb it.
        for (const QPointer<DataSet> &dataSet : QList<QPointer<DataSet>>(m_dataSets)) {
            if (dataSet)
                dataSet->close();
        }
        if (!m_poolKey.isEmpty()) {
            // The worker goes back to the pool with its session still in place. The key is emptied
            // in the same step, and the next job makes a new worker.
            ConnectionPool::instance().release(std::exchange(m_poolKey, QString()), std::move(m_worker));
        } else {
            try {
                run([](Session &session, JobResult &) { session.disconnect(); }, ExecutionMode::Blocking, false);
            } catch (const DbError &) {
                // Closing cannot fail from the user's point of view: the link is gone either way.
            }
        }
        // The state changes before the signal, so handlers already see the connection as closed.
        m_connected = false;
        m_quoter = {};
        emit afterDisconnect();
        return;
    }

    emit beforeConnect();  // its handler may still adjust parameters and options
    ConnectionSettings settings;
    settings.driverId = m_driverId;
    settings.params = m_params;
    settings.format = m_options.format;
    settings.tx = m_options.tx;
    if (m_connectionDefName.isEmpty()) {
        const BackendFactory factory = m_factory;
        run([settings, factory](Session &session, JobResult &) { session.connect(settings, factory); },
            ExecutionMode::Blocking, false);
    } else {
        // The key returned here decides how the connection closes later: a non-empty one gives the
        // worker back, an empty one disconnects the session.
        m_poolKey = ConnectionPool::instance().openByDefinition(
            m_connectionDefName, settings, m_worker, m_factory,
            [this](Worker::Job job) { run(std::move(job), ExecutionMode::Blocking, false); });
    }
    // Reached only when connecting did not throw, so a failed attempt leaves the connection
    // closed.
    m_connected = true;
    // A beforeConnect handler may have called quoteIdentifier and stored a rule taken before this
    // link existed.
    m_quoter = {};
    emit afterConnect();
}

void Connection::ensureConnected()
{
    if (!m_connected)
        setConnected(true);
}

// A stored rule answers at once, even while another operation is running. Otherwise a job asks the
// backend, which throws if the connection is busy; a backend that offers no rule of its own is
// asked again on each call.
QString Connection::quoteIdentifier(const QString &name)
{
    if (m_quoter)
        return m_quoter(name);
    const QString driverId = m_driverId;
    const BackendFactory factory = m_factory;
    IdentifierQuoter quoter;
    // The job has ended when run returns, so it may fill in the caller's variable.
    const JobResult result = run(
        [driverId, name, factory, &quoter](Session &session, JobResult &r) {
            const Backend &backend = session.ruleBackend(driverId, factory);
            quoter = backend.identifierQuoter();
            r.text = quoter ? quoter(name) : backend.quoteIdentifier(name);
        },
        ExecutionMode::Blocking, false);
    m_quoter = std::move(quoter);
    return result.text;
}

bool Connection::canCancel() const
{
    return m_worker && m_connected && m_worker->gate().canCancel();
}

void Connection::cancelRunning()
{
    if (m_worker)
        m_worker->gate().cancel(0);
}

void Connection::attach(DataSet *dataSet)
{
    // Attaching twice keeps one entry, so a data set is closed once on disconnect.
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void Connection::detach(DataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
}

} // namespace dal
