#pragma once

#include <set>
#include <utility>

#include <sys/types.h>

namespace dal {

// Finds the socket a client library opened while connecting, for libraries that do not tell
// (ODBC drivers): the process's sockets are listed before the connect, and the one TCP socket that
// is new afterwards, and not accepted by a server of this process, is the link's. Another thread
// opening a TCP socket at the same moment makes two new ones, and then none is named: a link whose
// socket is not known is never shut down.
class SocketsBeforeConnect
{
public:
    SocketsBeforeConnect();

    // The one TCP socket open now that was not before, or -1.
    int newTcpSocket() const;

private:
    std::set<std::pair<dev_t, ino_t>> m_known;
};

} // namespace dal
