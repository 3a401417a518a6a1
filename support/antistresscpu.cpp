#include "support/antistresscpu.h"

#include "support/oledatetime.h"

#include <QThread>

namespace support {

namespace {

TAntiStressCpu::Clock &clockOverride()
{
    static TAntiStressCpu::Clock clock;
    return clock;
}

TAntiStressCpu::SleepFunction &sleepOverride()
{
    static TAntiStressCpu::SleepFunction sleep;
    return sleep;
}

qint64 readClock()
{
    const auto &clock = clockOverride();
    return clock ? clock() : oleMillisecondsNow();
}

// A plain pointer stays readable whatever the order in which statics are destroyed at exit.
TAntiStressCpu *sharedInstance = nullptr;

// At process end the reference is emptied first and the instance destroyed after, so the
// destructor finds itself no longer registered.
struct SharedInstanceCleanup
{
    ~SharedInstanceCleanup()
    {
        TAntiStressCpu *held = sharedInstance;
        sharedInstance = nullptr;
        delete held;
    }
} sharedInstanceCleanup;

// Linux has neither a remote-session metric nor window stations. A session reached over SSH is the
// remote case (sshd sets SSH_CONNECTION and SSH_CLIENT for the login and all it starts), and a
// process with neither an X display nor a Wayland socket named in its environment runs as a service
// or batch job with no desktop to show a window on.
bool IsRemoteSession()
{
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") || !qEnvironmentVariableIsEmpty("SSH_CLIENT");
}

bool IsVisibleWindowStation()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Readings in a row within one millisecond before calls per reading double: more than a loop that
// reads every time ever makes by chance, few enough that a pause is late by a fraction of a
// millisecond at most.
constexpr int SameReadingsBeforeWidening = 8;
constexpr int MostCallsPerReading = 1024;

} // namespace

TAntiStressCpu::TAntiStressCpu(qint64 intervalMilliseconds)
    : m_intervalMilliseconds(intervalMilliseconds)
    , m_lastPauseMillisecond(readClock())
    , m_lastReading(m_lastPauseMillisecond)
{
}

TAntiStressCpu::~TAntiStressCpu()
{
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

TAntiStressCpu *TAntiStressCpu::GetInstance(qint64 intervalMilliseconds)
{
    if (!sharedInstance)
        sharedInstance = new TAntiStressCpu(intervalMilliseconds);
    return sharedInstance;
}

void TAntiStressCpu::AdaptReadingStride(qint64 now)
{
    if (now == m_lastReading) {
        if (++m_sameReadings >= SameReadingsBeforeWidening && m_callsPerReading < MostCallsPerReading) {
            m_callsPerReading *= 2;
            m_sameReadings = 0;
        }
    } else {
        m_sameReadings = 0;
        // Calls came slower (a fetch, a repaint between them): read more often again.
        if (now - m_lastReading > 1 && m_callsPerReading > 1)
            m_callsPerReading /= 2;
    }
    m_lastReading = now;
}

void TAntiStressCpu::ReadClockAndPauseWhenDue(qint64 pauseMillisecond)
{
    const qint64 now = readClock();
    AdaptReadingStride(now);
    m_callsUntilReading = m_callsPerReading;
    // Wrapping like the 64-bit addition of the original arithmetic; never trapping on overflow.
    const qint64 due = qint64(quint64(m_lastPauseMillisecond) + quint64(m_intervalMilliseconds));
    if (due > now)
        return;
    const auto pause = quint32(quint64(pauseMillisecond));
    if (const auto &sleep = sleepOverride())
        sleep(pause);
    else
        QThread::msleep(pause);
    // The pause counts into the next interval: the reading before it is the start of the pause.
    m_lastPauseMillisecond = now;
}

void TAntiStressCpu::AdaptToRemoteSessionOrBatch()
{
    if (IsRemoteSession())
        m_intervalMilliseconds /= 2;
    if (!IsVisibleWindowStation())
        m_intervalMilliseconds /= 4;
}

void TAntiStressCpu::SetClock(Clock clock)
{
    clockOverride() = std::move(clock);
}

void TAntiStressCpu::SetSleepFunction(SleepFunction sleep)
{
    sleepOverride() = std::move(sleep);
}

} // namespace support
