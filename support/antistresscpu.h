#pragma once

#include <QtGlobal>

#include <functional>

namespace support {

// Keeps long loops on the UI thread from holding the processor without a break: a loop calls Sleep
// once per item, and at most once per interval that call really suspends the thread for the pause.
// The process shares one instance through GetInstance. No locking: call it from one thread only
// (the UI thread), as the creation in GetInstance and the two fields are unguarded.
class TAntiStressCpu
{
public:
    using Clock = std::function<qint64()>;
    using SleepFunction = std::function<void(quint32 milliseconds)>;

    // Does not register the instance; only GetInstance does.
    explicit TAntiStressCpu(qint64 intervalMilliseconds);
    // Empties the shared reference when this is the shared instance, so the next GetInstance makes
    // a fresh one with its own interval.
    virtual ~TAntiStressCpu();
    TAntiStressCpu(const TAntiStressCpu &) = delete;
    TAntiStressCpu &operator=(const TAntiStressCpu &) = delete;

    // The shared instance, created with intervalMilliseconds when there is none; an existing one
    // keeps its interval and last pause time whatever the argument.
    static TAntiStressCpu *GetInstance(qint64 intervalMilliseconds);

    // Pauses for pauseMillisecond (its low 32 bits, as an unsigned count) when the interval has
    // passed since the start of the last pause, or since creation; otherwise returns at once.
    void Sleep(qint64 pauseMillisecond);

    qint64 IntervalMilliseconds() const { return m_intervalMilliseconds; }
    void SetIntervalMilliseconds(qint64 value) { m_intervalMilliseconds = value; }

    // Halves the interval in a remote session, then quarters it without a visible display. Each call
    // divides again.
    void AdaptToRemoteSessionOrBatch();

    // Test seams for every instance: the clock (whole milliseconds since 1899-12-30 00:00 on the
    // local wall clock) and the thread sleep. An empty function restores the real one.
    static void SetClock(Clock clock);
    static void SetSleepFunction(SleepFunction sleep);

private:
    qint64 m_intervalMilliseconds;
    qint64 m_lastPauseMillisecond;
};

} // namespace support
