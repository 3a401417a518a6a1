/*
 * Lets the calling thread wait for one piece of database work until markFinished sets its finished
 * flag, the state each wait here checks first. The default waiter blocks briefly, then turns a
 * nested event loop that the finished signal ends. An installed waiter takes its place for the
 * whole process.
 */
#include "dal/waiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace dal {

PendingWork::PendingWork(ExecutionMode mode, quint64 token, Hooks hooks)
    : m_mode(mode), m_token(token), m_hooks(std::move(hooks))
{
}

PendingWork::~PendingWork() = default;

bool PendingWork::canCancel() const
{
    return !m_finished && m_hooks.canCancel && m_hooks.canCancel();
}

void PendingWork::cancel()
{
    if (m_finished || m_cancelRequested)
        return;
    // Set before the hook runs, so a second press does not call the hook again.
    m_cancelRequested = true;
    if (m_hooks.cancel)
        m_hooks.cancel();
}

void PendingWork::blockUntilFinished()
{
    if (m_finished)
        return;
    if (m_hooks.blockUntilDone)
        m_hooks.blockUntilDone();
    // The worker's queued call, arriving later, finds m_finished set and emits no second signal.
    markFinished(m_token);
}

bool PendingWork::finishesWithin(std::chrono::microseconds budget)
{
    if (!m_finished && m_hooks.waitFor && m_hooks.waitFor(budget))
        markFinished(m_token);
    return m_finished;
}

void PendingWork::serveEventsFor(int ms, int flags)
{
    if (m_finished)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(this, &PendingWork::finished, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::ProcessEventsFlags(flags));
}

void PendingWork::markFinished(quint64 token)
{
    if (token != m_token || m_finished)
        return;
    m_finished = true;
    emit finished();
}

void EventLoopWaiter::wait(PendingWork &work)
{
    if (work.isFinished())
        return;
    if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) {
        work.blockUntilFinished();
        return;
    }
    if (work.finishesWithin(briefWait))
        return;
    QEventLoop loop;
    QObject::connect(&work, &PendingWork::finished, &loop, &QEventLoop::quit);
    // The worker's report arrives as a queued call on this thread, so it cannot fall between this
    // check and exec, where a quit would be lost.
    if (!work.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

namespace {
EventLoopWaiter defaultWaiter;
std::atomic<Waiter *> installedWaiter{nullptr};
} // namespace

void installWaiter(Waiter *waiter)
{
    installedWaiter.store(waiter);
}

Waiter &currentWaiter()
{
    // Loaded once, so a concurrent installWaiter(nullptr) cannot slip in between the test and the
    // dereference.
    Waiter *waiter = installedWaiter.load();
    return waiter ? *waiter : defaultWaiter;
}

} // namespace dal
