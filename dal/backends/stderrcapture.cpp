/*
 * Points standard error at a temporary file for the length of a capture, then sorts the captured
 * lines with the caller's predicate. The constructor takes a process-wide lock that finish
 * releases, so one thread must not nest two captures.
 */
#include "dal/backends/stderrcapture.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace dal::odbc {

namespace {
std::mutex &captureMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

StderrCapture::StderrCapture(bool (*belongsToCall)(const QString &line)) : m_belongsToCall(belongsToCall)
{
    captureMutex().lock();
    std::fflush(stderr);
    QByteArray name = QDir::tempPath().toLocal8Bit() + "/quillon-stderr-XXXXXX";
    m_captureFd = mkstemp(name.data());
    // The lock stays held on a failure too; finish releases it and returns an empty text.
    if (m_captureFd < 0)
        return;
    // The open descriptor keeps the nameless file alive until it is closed.
    unlink(name.constData());
    m_savedFd = dup(STDERR_FILENO);
    if (m_savedFd < 0 || dup2(m_captureFd, STDERR_FILENO) < 0) {
        if (m_savedFd >= 0)
            close(m_savedFd);
        close(m_captureFd);
        m_savedFd = m_captureFd = -1;
    }
}

StderrCapture::~StderrCapture()
{
    finish();
}

QString StderrCapture::finish()
{
    // The destructor calls finish again, and a second unlock would be an error.
    if (m_finished)
        return m_text;
    m_finished = true;
    if (m_captureFd >= 0) {
        // Text still in the stdio buffer must reach the file before the descriptor is switched
        // back.
        std::fflush(stderr);
        dup2(m_savedFd, STDERR_FILENO);
        close(m_savedFd);
        QByteArray captured;
        char buffer[4096];
        lseek(m_captureFd, 0, SEEK_SET);
        for (ssize_t n; (n = read(m_captureFd, buffer, sizeof buffer)) > 0;)
            captured.append(buffer, n);
        close(m_captureFd);
        QStringList own;
        QByteArray others;
        for (const QByteArray &line : captured.split('\n')) {
            if (line.isEmpty())
                continue;
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (m_belongsToCall(text))
                own.append(text);
            else
                others.append(line).append('\n');
        }
        if (!others.isEmpty())
            (void)!write(STDERR_FILENO, others.constData(), std::size_t(others.size()));
        m_text = own.join(QLatin1Char('\n'));
    }
    captureMutex().unlock();
    return m_text;
}

} // namespace dal::odbc
