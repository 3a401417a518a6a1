#include "dal/backends/newsocket.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace dal {

namespace {

// Calls visit with each open descriptor of the process that is a socket, and its identity.
void forEachSocket(const std::function<void(int, const struct stat &)> &visit)
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    const int own = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        char *end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number == own)
            continue;
        struct stat info {};
        if (::fstat(int(number), &info) == 0 && S_ISSOCK(info.st_mode))
            visit(int(number), info);
    }
    ::closedir(folder);
}

// The local port of a TCP socket, or -1 for any other socket.
int tcpPort(int socket)
{
    int type = 0;
    socklen_t typeLength = sizeof type;
    sockaddr_storage address {};
    socklen_t addressLength = sizeof address;
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &addressLength) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

bool isListening(int socket)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    return ::getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

} // namespace

SocketsBeforeConnect::SocketsBeforeConnect()
{
    forEachSocket([this](int, const struct stat &info) { m_known.emplace(info.st_dev, info.st_ino); });
}

int SocketsBeforeConnect::newTcpSocket() const
{
    // A server in this same process (a test's listener) accepts the other end of the link: that
    // socket is new too, and its local port is the one the server listens on.
    std::set<int> listeningPorts;
    std::vector<std::pair<int, int>> fresh;  // socket, local port
    forEachSocket([&](int socket, const struct stat &info) {
        const int port = tcpPort(socket);
        if (port < 0)
            return;
        if (isListening(socket))
            listeningPorts.insert(port);
        else if (m_known.count({info.st_dev, info.st_ino}) == 0)
            fresh.emplace_back(socket, port);
    });
    int found = -1;
    int count = 0;
    for (const auto &[socket, port] : fresh) {
        if (listeningPorts.count(port) == 0) {
            found = socket;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

} // namespace dal
