/*
 * Lets a cancelling thread shut down a connection's socket only while the statement it means to
 * stop is still the current one.
 */
#include "dal/backends/statementlink.h"

#include <sys/socket.h>
#include <sys/stat.h>

namespace dal {

void StatementLink::attach(int socket)
{
    struct stat info {};
    std::lock_guard guard(m_mutex);
    // Anything but an open socket leaves the link unattached, which turns a later shutdown into a
    // no-op.
    if (socket < 0 || ::fstat(socket, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        m_socket = -1;
        return;
    }
    m_socket = socket;
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

void StatementLink::detach()
{
    std::lock_guard guard(m_mutex);
    m_socket = -1;
}

bool StatementLink::isKnown() const
{
    std::lock_guard guard(m_mutex);
    return m_socket >= 0;
}

void StatementLink::beginStatement()
{
    std::lock_guard guard(m_mutex);
    ++m_statement;
}

quint64 StatementLink::statement() const
{
    std::lock_guard guard(m_mutex);
    return m_statement;
}

// The lock is held through the shutdown, so neither detach nor beginStatement can slip in after
// the checks.
void StatementLink::shutDownIfStillRunning(quint64 statement)
{
    std::lock_guard guard(m_mutex);
    if (m_statement != statement || m_socket < 0)
        return;
    struct stat info {};
    if (::fstat(m_socket, &info) != 0 || info.st_dev != m_device || info.st_ino != m_inode)
        return;
    ::shutdown(m_socket, SHUT_RDWR);
}

} // namespace dal
