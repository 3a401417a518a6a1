#pragma once

#include "dal/backend.h"
#include "dal/options.h"
#include "dal/paramlist.h"
#include "dal/waiter.h"
#include "dal/worker.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace dal {

class DataSet;

// One database connection: a driver identifier, the parameter lines, the option groups, the
// connected state and its three events.
//
// Thread contract: a Connection is used from the thread that made it (the UI thread). Every call
// that touches the database is a plain synchronous call: the work runs on the connection's own
// worker thread, which owns the backend, while the calling thread waits through the installed
// Waiter (see waiter.h), which keeps repainting. A call made while another one on the same
// connection is still being waited for is refused with a DbError (Usage). cancelRunning() is the
// one call meant for that moment.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    QString driverId() const { return m_driverId; }
    void setDriverId(const QString &driverId)
    {
        m_driverId = driverId;
        m_quoter = {};
    }
    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    // The defaults of ConnectionOptions are the design-time values; Connect sets what it needs.
    ConnectionOptions &options() { return m_options; }
    const ConnectionOptions &options() const { return m_options; }

    // Name of a connection definition (see ConnectionDefinitions): when set, connecting takes the
    // driver and parameters from it, the connection's own lines overriding, and a pooled definition
    // lends a physical link from the ConnectionPool, which disconnecting gives back.
    QString connectionDefName() const { return m_connectionDefName; }
    void setConnectionDefName(const QString &name) { m_connectionDefName = name; }

    bool connected() const { return m_connected; }
    // true: beforeConnect, open with the current driver, parameters and options, afterConnect;
    // a failure throws DbError and leaves the connection closed. false: closes every data set of
    // this connection, then the link, then afterDisconnect. Setting the current state does nothing.
    void setConnected(bool connected);

    // By the rules of the open link, or of the driver when none is open. The rule is asked of the
    // worker once per link and then applied here, so quoting many names costs no round trips.
    QString quoteIdentifier(const QString &name);
    bool canCancel() const;
    // Aborts the statement running now, if any; a statement that has already ended is left alone.
    void cancelRunning();
    bool isBusy() const { return m_busy; }

    // Where backends come from; the registry's createBackend unless replaced (tests use fakes).
    // Used from the next connect on.
    void setBackendFactory(BackendFactory factory);

    // For data sets: run a job on the worker and wait for it. Throws the job's DbError with any
    // password scrubbed out of its message.
    JobResult run(Worker::Job job, ExecutionMode mode, bool cancellable);
    // The same, handing the error back with what the job had already produced (rows fetched
    // before a failure).
    JobResult runKeepingResult(Worker::Job job, ExecutionMode mode, bool cancellable);
    // The same with the wait in the caller's hands in place of the installed waiter: poll is called
    // on this thread every few milliseconds until the job ends, timers and repaints served between
    // two calls and user input left queued (poll serves it when it shows something modal). Once
    // poll returns false the job is cancelled, and poll is not called again.
    JobResult runPolling(Worker::Job job, const std::function<bool()> &poll);
    // Queues a job nobody waits for.
    void post(Worker::Job job);
    // A data set that runs while the connection is closed opens it with the parameters last
    // applied, as a user's Connect would (events included).
    void ensureConnected();

    void attach(DataSet *dataSet);
    void detach(DataSet *dataSet);

signals:
    void beforeConnect();
    void afterConnect();
    void afterDisconnect();

private:
    Worker &worker();
    JobResult runWith(Worker::Job job, ExecutionMode mode, bool cancellable, const std::function<bool()> *poll);
    DbError scrubbed(const DbError &error) const;

    QString m_driverId;
    ParamList m_params;
    ConnectionOptions m_options;
    QString m_connectionDefName;
    QString m_poolKey;  // set while the link is lent by the pool
    bool m_connected = false;
    bool m_busy = false;
    BackendFactory m_factory;
    std::unique_ptr<Worker> m_worker;
    quint64 m_nextToken = 1;
    QList<QPointer<DataSet>> m_dataSets;
    IdentifierQuoter m_quoter;  // empty until asked for, and again whenever the link or driver changes
};

} // namespace dal
