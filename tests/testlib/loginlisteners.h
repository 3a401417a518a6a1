#pragma once

// Listeners on loopback that play a database server just far enough to read what a client library
// sends at login: the user, database and password exactly as they arrive, and on which port. They
// answer on a thread of their own, since the window waits for its Connect without serving events.
//   Tds:      SQL Server's TDS 7: a pre-login answer without encryption, then the LOGIN7 record.
//   Postgres: the startup message, then a request for the password in clear text.
// Every login is refused afterwards; nothing else of the protocols is spoken. But:
//   TdsSession: TDS as above, with the login accepted; every SQL batch that follows is recorded as
//   it arrived and answered as done, without rows: what a client really sends for a statement.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

class LoginListener
{
public:
    enum class Protocol { Tds, Postgres, TdsSession };
    using Login = QMap<QString, QString>;

    // port 0: any free port.
    explicit LoginListener(Protocol protocol, quint16 port = 0) : m_protocol(protocol)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoginListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoginListener(const LoginListener &) = delete;
    LoginListener &operator=(const LoginListener &) = delete;

    bool listening() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    int connections() const { return m_connections.load(); }
    QList<Login> logins() const
    {
        std::lock_guard lock(m_mutex);
        return m_logins;
    }
    // TdsSession: a batch whose text holds marker gets no answer until the client's attention
    // (its cancel) arrives, or never when deaf, as from a server that has stopped answering.
    void holdBatchesHolding(const QString &marker, bool deaf = false)
    {
        std::lock_guard lock(m_mutex);
        m_holdMarker = marker;
        m_deaf = deaf;
    }
    // TdsSession: how each held batch ended: "acknowledged" (the attention answered), "closed by the
    // client", or "timed out" (the listener gave up first).
    QStringList heldEnds() const
    {
        std::lock_guard lock(m_mutex);
        return m_heldEnds;
    }
    // TdsSession: the text of every SQL batch received, in order.
    QStringList batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            // A session waits for the client's next statement as long as a test takes.
            timeval limit{m_protocol == Protocol::TdsSession ? 30 : 5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            Login login = m_protocol == Protocol::Postgres ? postgresLogin(client) : tdsLogin(client);
            if (!login.isEmpty()) {
                std::lock_guard lock(m_mutex);
                m_logins.append(login);
            }
            if (!login.isEmpty() && m_protocol == Protocol::TdsSession)
                tdsSession(client);
            ::close(client);
        }
    }

    static bool readExactly(int fd, char *data, std::size_t size)
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::recv(fd, data + done, size - done, 0);
            if (got <= 0)
                return false;
            done += std::size_t(got);
        }
        return true;
    }
    static QByteArray read(int fd, std::size_t size)
    {
        QByteArray bytes(qsizetype(size), '\0');
        return readExactly(fd, bytes.data(), size) ? bytes : QByteArray();
    }
    static quint32 bigEndian32(const QByteArray &b, int at)
    {
        return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
               | quint32(quint8(b[at + 3]));
    }
    static quint16 little16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }
    static void send(int fd, const QByteArray &bytes) { ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL); }

    // One TDS packet: type and body.
    static std::pair<int, QByteArray> tdsPacket(int fd)
    {
        const QByteArray header = read(fd, 8);
        if (header.size() != 8)
            return {-1, {}};
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        return {quint8(header[0]), length > 8 ? read(fd, std::size_t(length - 8)) : QByteArray()};
    }
    static Login tdsLogin(int fd)
    {
        // Not a structured binding: clang 14 lets no lambda capture one.
        auto packet = tdsPacket(fd);
        const int &type = packet.first;
        const QByteArray &body = packet.second;
        if (type == 0x12) {
            // VERSION and ENCRYPTION = not supported, so that LOGIN7 follows in the clear.
            const QByteArray options = QByteArray::fromHex("00000b0006" "0100110001" "ff" "0f0007d00000" "02");
            QByteArray reply = QByteArray::fromHex("0401");
            reply.append(char((8 + options.size()) >> 8)).append(char((8 + options.size()) & 0xff));
            reply.append(QByteArray::fromHex("00000100")).append(options);
            send(fd, reply);
            packet = tdsPacket(fd);
        }
        if (type != 0x10 || body.size() < 36 + 9 * 4)
            return {};
        const auto field = [&](int index, bool password) {
            const int offset = little16(body, 36 + 4 * index);
            const int characters = little16(body, 38 + 4 * index);
            QByteArray raw = body.mid(offset, 2 * characters);
            if (password) {  // each byte's nibbles swapped, then XOR 0xA5
                for (char &c : raw) {
                    const quint8 x = quint8(c) ^ 0xa5;
                    c = char(quint8((x << 4) | (x >> 4)));
                }
            }
            return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
        };
        return {{QStringLiteral("user"), field(1, false)},
                {QStringLiteral("password"), field(2, true)},
                {QStringLiteral("database"), field(8, false)}};
    }

    static void sendTds(int fd, const QByteArray &tokens)
    {
        QByteArray reply = QByteArray::fromHex("0401");  // a tabular result, its last packet
        reply.append(char((8 + tokens.size()) >> 8)).append(char((8 + tokens.size()) & 0xff));
        reply.append(QByteArray::fromHex("00000100")).append(tokens);
        send(fd, reply);
    }
    // DONE: final, with a count of rows when counted is set.
    static QByteArray tdsDone(bool counted = false)
    {
        // Token, status (DONE_COUNT or nothing), current command, row count of eight bytes.
        return QByteArray::fromHex(counted ? "fd" "1000" "0000" "0000000000000000" : "fd" "0000" "0000" "0000000000000000");
    }
    void noteHeldEnd(const QString &end)
    {
        std::lock_guard lock(m_mutex);
        m_heldEnds.append(end);
    }
    void tdsSession(int fd)
    {
        // LOGINACK: SQL, TDS 7.4, a program name, its version; then DONE.
        const QString program = QStringLiteral("listener");
        QByteArray ack = QByteArray::fromHex("0174000004");
        ack.append(char(program.size()));
        ack.append(reinterpret_cast<const char *>(program.utf16()), program.size() * 2);
        ack.append(QByteArray::fromHex("10000000"));
        QByteArray token = QByteArray::fromHex("ad");
        token.append(char(ack.size() & 0xff)).append(char(ack.size() >> 8)).append(ack);
        sendTds(fd, token + tdsDone());
        for (;;) {
            QByteArray body;
            int type = -1;
            for (;;) {  // a message may span packets; the header's status bit 1 marks its last
                const QByteArray header = read(fd, 8);
                if (header.size() != 8)
                    return;
                type = quint8(header[0]);
                const int length = (quint8(header[2]) << 8) | quint8(header[3]);
                body += length > 8 ? read(fd, std::size_t(length - 8)) : QByteArray();
                if (quint8(header[1]) & 0x01)
                    break;
            }
            bool hold = false;
            bool deaf = false;
            if (type == 0x01 && body.size() >= 4) {  // SQL batch: ALL_HEADERS, then UTF-16 text
                const int headers = int(quint32(quint8(body[0])) | (quint32(quint8(body[1])) << 8)
                                        | (quint32(quint8(body[2])) << 16) | (quint32(quint8(body[3])) << 24));
                const QByteArray raw = body.mid(headers);
                const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
                std::lock_guard lock(m_mutex);
                m_batches.append(text);
                hold = !m_holdMarker.isEmpty() && text.contains(m_holdMarker);
                deaf = m_deaf;
            }
            if (type == 0x06) {  // an attention with nothing running: acknowledged all the same
                sendTds(fd, QByteArray::fromHex("fd" "2000" "0000" "0000000000000000"));
                continue;
            }
            if (hold) {
                // Nothing until the attention; then DONE with its acknowledgement (DONE_ATTN).
                const QByteArray header = read(fd, 8);
                if (header.size() == 8 && !deaf) {
                    sendTds(fd, QByteArray::fromHex("fd" "2000" "0000" "0000000000000000"));
                    noteHeldEnd(QStringLiteral("acknowledged"));
                    continue;
                }
                char byte = 0;
                ssize_t got = header.size() == 8 ? 1 : ::recv(fd, &byte, 1, MSG_PEEK);
                while (got > 0)
                    got = ::recv(fd, &byte, 1, 0);
                noteHeldEnd(got == 0 ? QStringLiteral("closed by the client") : QStringLiteral("timed out"));
                return;
            }
            sendTds(fd, tdsDone(type == 0x01));
        }
    }

    static Login postgresLogin(int fd)
    {
        QByteArray body;
        for (;;) {
            const QByteArray length = read(fd, 4);
            if (length.size() != 4)
                return {};
            body = read(fd, bigEndian32(length, 0) - 4);
            if (body.size() < 4)
                return {};
            const quint32 code = bigEndian32(body, 0);
            if (code == 80877103 || code == 80877104)  // SSL or GSS encryption asked for: refused
                send(fd, QByteArray("N"));
            else
                break;
        }
        Login login;
        const QList<QByteArray> parts = body.mid(4).split('\0');
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (!parts.at(i).isEmpty())
                login.insert(QString::fromUtf8(parts.at(i)), QString::fromUtf8(parts.at(i + 1)));
        }
        send(fd, QByteArray::fromHex("520000000800000003"));  // AuthenticationCleartextPassword
        const QByteArray type = read(fd, 1);
        const QByteArray length = read(fd, 4);
        if (type == "p" && length.size() == 4) {
            QByteArray password = read(fd, bigEndian32(length, 0) - 4);
            password.chop(1);  // its terminator
            login.insert(QStringLiteral("password"), QString::fromUtf8(password));
        }
        static const char fields[] = "SFATAL\0C28P01\0Mlogin refused by the test listener\0";
        const QByteArray refusal(fields, sizeof fields);  // the final terminator ends the list
        QByteArray reply("E");
        const quint32 size = quint32(4 + refusal.size());
        reply.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        send(fd, reply + refusal);
        return login;
    }

    Protocol m_protocol;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QList<Login> m_logins;
    QStringList m_batches;
    QStringList m_heldEnds;
    QString m_holdMarker;
    bool m_deaf = false;
    std::thread m_thread;
};
