#pragma once

#include <QtGlobal>

#include <mutex>

#include <sys/types.h>

namespace dal {

// A connection's socket, as seen by a cancel that runs on a thread of its own and may outlive the
// statement, the link and the backend (hold it in a shared_ptr). When the server has stopped
// answering, shutting the socket down is the one way to end the read the statement waits in.
class StatementLink
{
public:
    // The link's socket once it is open; the socket's identity is kept so that a number the
    // library closed and the system gave to another file is never touched.
    void attach(int socket);
    // Before the library closes the socket.
    void detach();

    // Whether a socket is attached.
    bool isKnown() const;

    // Counts the statements begun on the link, so that a late shutdown cannot hit the next one.
    void beginStatement();
    quint64 statement() const;

    // Shuts the socket down if the given statement is still the current one on the same socket.
    void shutDownIfStillRunning(quint64 statement);

private:
    mutable std::mutex m_mutex;
    int m_socket = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    quint64 m_statement = 0;
};

} // namespace dal
