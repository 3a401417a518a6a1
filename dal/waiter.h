#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace dal {

// How a data set's statements are waited for: Blocking waits without showing anything; CancelDialog
// lets the installed waiter show its Working box and offer Cancel while the statement runs.
enum class ExecutionMode { Blocking, CancelDialog };

// One piece of database work the calling (UI) thread is waiting for. It lives on the calling thread
// for the length of one synchronous call; the worker reports its end through finished(), queued to
// this thread, so a waiter only has to keep an event loop turning until isFinished().
class PendingWork : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<bool()> canCancel;
        std::function<void()> cancel;
        std::function<void()> blockUntilDone;  // plain wait, for threads without an event loop
        // Plain wait of at most the given time; true when the work has ended. May be empty.
        std::function<bool(std::chrono::microseconds)> waitFor;
    };

    PendingWork(ExecutionMode mode, quint64 token, Hooks hooks);
    ~PendingWork() override;

    ExecutionMode mode() const { return m_mode; }
    bool isFinished() const { return m_finished; }
    // Whether the connection's backend can abort this statement (the Cancel button is offered).
    bool canCancel() const;
    // Asks the backend to abort the statement; the call being waited for then fails with
    // operationAbortedText(). Harmless once the work has finished.
    void cancel();
    bool cancelRequested() const { return m_cancelRequested; }

    // Blocks the thread without serving events until the work has finished.
    void blockUntilFinished();
    // Blocks without serving events for at most budget; true when the work has finished by then.
    // Most statements end within a fraction of a millisecond, and waiting for them directly costs
    // far less than a turn of an event loop and the queued call that ends it.
    bool finishesWithin(std::chrono::microseconds budget);
    // Serves the thread's events (flags as for QEventLoop::exec) until the work has finished or
    // ms have passed, whichever comes first.
    void serveEventsFor(int ms, int flags);

    // Called through a queued call from the worker; replies meant for another request are dropped.
    void markFinished(quint64 token);

signals:
    void finished();

private:
    ExecutionMode m_mode;
    quint64 m_token;
    Hooks m_hooks;
    bool m_finished = false;
    bool m_cancelRequested = false;
};

// The hook through which the user interface waits for database work. The installed waiter is called
// on the thread that made the synchronous call and must return only once work.isFinished().
// The user interface installs one that shows its Working box for CancelDialog work.
class Waiter
{
public:
    virtual ~Waiter() = default;
    virtual void wait(PendingWork &work) = 0;
};

// The default: shows nothing, keeps repainting and timers alive through a nested event loop that
// leaves user input queued until the work ends; work that ends within briefWait needs no loop.
// Without an event dispatcher it blocks plainly.
class EventLoopWaiter : public Waiter
{
public:
    // Short enough that nothing on the screen can be seen to wait for it.
    static constexpr std::chrono::microseconds briefWait{2000};

    void wait(PendingWork &work) override;
};

// Installs the process-wide waiter (not owned); nullptr restores the default.
void installWaiter(Waiter *waiter);
Waiter &currentWaiter();

} // namespace dal
