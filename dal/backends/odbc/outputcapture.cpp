/*
 * Points standard output and standard error at temporary files while an OutputCapture lives, then
 * restores them and sorts the caught lines. The constructor takes a process-wide mutex that
 * finish() releases, so both must run on the same thread, and a thread must not start a second
 * capture before ending its first.
 */
#include "dal/backends/odbc/outputcapture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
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

OutputCapture::OutputCapture(Classifier belongsToCall) : m_belongsToCall(belongsToCall)
{
    captureMutex().lock();
    // Text buffered before the capture would otherwise be flushed into it.
    std::fflush(stdout);
    std::fflush(stderr);
    start(m_out, STDOUT_FILENO);
    start(m_err, STDERR_FILENO);
}

OutputCapture::~OutputCapture()
{
    finish();
}

void OutputCapture::start(Channel &channel, int fd)
{
    QByteArray name = QFile::encodeName(QDir::tempPath()) + "/quillon-output-XXXXXX";
    const int captureFd = mkstemp(name.data());
    if (captureFd < 0)
        return;
    // The nameless file lasts until its descriptors close, so nothing stays on disk even after a
    // crash.
    unlink(name.constData());
    const int savedFd = dup(fd);
    // On failure the channel keeps its captureFd of -1: stop() then returns nothing and output
    // flows as before.
    if (savedFd < 0 || dup2(captureFd, fd) < 0) {
        if (savedFd >= 0)
            close(savedFd);
        close(captureFd);
        return;
    }
    channel = {fd, savedFd, captureFd};
}

QString OutputCapture::stop(Channel &channel)
{
    if (channel.captureFd < 0)
        return {};
    // Restored before the lines are sorted, so that those put back below reach the original
    // destination.
    dup2(channel.savedFd, channel.fd);
    close(channel.savedFd);
    QByteArray captured;
    char buffer[4096];
    // The duplicated descriptors share one offset, which the writes left at the end.
    lseek(channel.captureFd, 0, SEEK_SET);
    for (ssize_t n; (n = read(channel.captureFd, buffer, sizeof buffer)) > 0;)
        captured.append(buffer, n);
    close(channel.captureFd);
    channel.captureFd = -1;

    QStringList own;
    QByteArray others;
    bool continued = false;
    QList<QByteArray> lines = captured.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the text after the final line feed
    for (const QByteArray &line : lines) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        // Inside a continued message a blank line still goes to the classifier, as it may be part
        // of the quoted text.
        if (text.isEmpty() && !continued)
            continue;  // blank lines are the library's spacing as often as anyone's
        if (m_belongsToCall(text, continued))
            own.append(text);
        else
            others.append(line).append('\n');
    }
    if (!others.isEmpty())
        (void)!write(channel.fd, others.constData(), std::size_t(others.size()));
    return own.join(QLatin1Char('\n'));
}

QString OutputCapture::finish()
{
    if (m_finished)
        return m_text;
    m_finished = true;
    // Buffered text of this call must land in the capture files, not after them.
    std::fflush(stdout);
    std::fflush(stderr);
    const QString out = stop(m_out);
    const QString err = stop(m_err);
    m_text = (out.isEmpty() || err.isEmpty()) ? out + err : out + QLatin1Char('\n') + err;
    captureMutex().unlock();
    return m_text;
}

} // namespace dal::odbc
