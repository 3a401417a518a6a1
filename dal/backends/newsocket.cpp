#include "dal/backends/newsocket.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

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

bool isTcp(int socket)
{
    int type = 0;
    socklen_t typeLength = sizeof type;
    sockaddr_storage address {};
    socklen_t addressLength = sizeof address;
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM
           && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0
           && (address.ss_family == AF_INET || address.ss_family == AF_INET6);
}

} // namespace

SocketsBeforeConnect::SocketsBeforeConnect()
{
    forEachSocket([this](int, const struct stat &info) { m_known.emplace(info.st_dev, info.st_ino); });
}

int SocketsBeforeConnect::newTcpSocket() const
{
    int found = -1;
    int count = 0;
    forEachSocket([&](int socket, const struct stat &info) {
        if (m_known.count({info.st_dev, info.st_ino}) == 0 && isTcp(socket)) {
            found = socket;
            ++count;
        }
    });
    return count == 1 ? found : -1;
}

} // namespace dal
