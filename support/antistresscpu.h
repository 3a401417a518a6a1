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
    // Callers make millions of calls (one per exported value), so most calls only count: when calls
    // keep landing within one millisecond of the clock, the clock is read once every so many calls,
    // as many as come in a fraction of a millisecond. A pause may then start that much later than
    // due, never earlier; calls further apart than that read the clock every time.
    void Sleep(qint64 pauseMillisecond)
    {
        if (--m_callsUntilReading > 0)
            return;
        ReadClockAndPauseWhenDue(pauseMillisecond);
    }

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
    void ReadClockAndPauseWhenDue(qint64 pauseMillisecond);
    void AdaptReadingStride(qint64 now);

    qint64 m_intervalMilliseconds;
    qint64 m_lastPauseMillisecond;
    // How calls are spread over clock readings: the last reading, how many readings in a row gave
    // the same millisecond, calls per reading, and calls left until the next one.
    qint64 m_lastReading;
    int m_sameReadings = 0;
    int m_callsPerReading = 1;
    int m_callsUntilReading = 1;
};

} // namespace support
