/*
 * Asks the SQL Server Browser service on a host which TCP port a named instance listens on. On
 * Unix, instancePort() sends the unicast instance request over UDP, sends it again each second
 * until the deadline, and hands the reply to portFromReply(), which parses the key;value; listing.
 * Elsewhere instancePort() returns an empty Answer, since the drivers there ask the browser
 * themselves.
 */
#include "data/sqlbrowser.h"

#include <QStringList>

#ifdef Q_OS_UNIX
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// SVR_RESP: a little-endian length, then "key;value;" pairs of each instance, ended by ";;".
constexpr char ServerResponse = 0x05;

#ifdef Q_OS_UNIX
// CLNT_UCAST_INST: the instance's name follows, ended by a zero byte.
constexpr char UnicastInstanceRequest = 0x04;
// A lost datagram is sent again this often while time remains.
constexpr std::chrono::milliseconds ResendInterval{1000};

QString noAnswer(const QString &host, const QString &instance, std::chrono::milliseconds limit)
{
    // The seconds are rounded up: a limit of 1500 ms reads as 2 seconds.
    return QStringLiteral("SQL Server Browser ที่ %1 ไม่ตอบว่าอินสแตนซ์ %2 ใช้พอร์ตใด "
                          "ภายใน %3 วินาที (UDP พอร์ต %4): ให้เปิดบริการ SQL Server Browser "
                          "หรือระบุพอร์ตใน Database Server เช่น %1,1433")
        .arg(host, instance)
        .arg((limit.count() + 999) / 1000)
        .arg(SqlBrowser::Port);
}
#endif

} // namespace

int SqlBrowser::portFromReply(const QByteArray &reply, const QString &instance)
{
    // A reply shorter than its three-byte header, or of another type, gives no port.
    if (reply.size() < 3 || reply.at(0) != ServerResponse)
        return 0;
    const QString text = QString::fromLatin1(reply.mid(3));
    // One instance's pairs end with ";;"; the pairs themselves never hold an empty value.
    for (const QString &entry : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(QLatin1Char(';'));
        QString name;
        int port = 0;
        // Fields are read in pairs; an odd field left at the end has no value and is skipped.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            if (fields.at(i).compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                name = fields.at(i + 1);
            else if (fields.at(i).compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0)
                port = fields.at(i + 1).toInt();
        }
        // An instance with no tcp key, or with a port out of range, keeps port 0, and the next
        // entry is tried.
        if (name.compare(instance, Qt::CaseInsensitive) == 0 && port > 0 && port < 65536)
            return port;
    }
    return 0;
}

#ifdef Q_OS_UNIX

SqlBrowser::Answer SqlBrowser::instancePort(const QString &host,
                                            const QString &instance,
                                            std::chrono::milliseconds limit,
                                            int browserPort)
{
    using Clock = std::chrono::steady_clock;
    // One deadline bounds the whole exchange, every resend included.
    const Clock::time_point deadline = Clock::now() + limit;
    Answer answer;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(browserPort).constData(),
                      &hints, &addresses) != 0 ||
        !addresses) {
        answer.failure = QStringLiteral("ไม่รู้จักเครื่อง %1").arg(host);
        return answer;
    }
    // Only the first resolved address is tried.
    const int fd = ::socket(addresses->ai_family, SOCK_DGRAM, 0);
    // Connected, so that a host with no browser at all answers at once (port unreachable).
    const bool connected = fd >= 0 && ::connect(fd, addresses->ai_addr, addresses->ai_addrlen) == 0;
    ::freeaddrinfo(addresses);
    if (!connected) {
        if (fd >= 0)
            ::close(fd);
        answer.failure = QStringLiteral("ติดต่อเครื่อง %1 ไม่ได้").arg(host);
        return answer;
    }

    // The request is the type byte, then the instance name in the local encoding, then a
    // terminating zero.
    const QByteArray request = UnicastInstanceRequest + instance.toLocal8Bit() + '\0';
    // The first pass through the loop sends at once.
    Clock::time_point nextSend = Clock::now();
    bool refused = false;
    while (!refused && answer.port == 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        if (now >= nextSend) {
            ::send(fd, request.constData(), size_t(request.size()), 0);
            nextSend = now + ResendInterval;
        }
        // The wait ends at the deadline or at the next resend, whichever comes first.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(deadline, nextSend) - now);
        pollfd readable{fd, POLLIN, 0};
        // The extra millisecond keeps a remainder that duration_cast cut to 0 ms from polling with
        // no wait and spinning. A timeout or an interrupted poll goes back round, to send again or
        // to stop.
        if (::poll(&readable, 1, int(wait.count()) + 1) <= 0)
            continue;
        char buffer[4096];
        const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
        // ECONNREFUSED on the connected socket means the host answered that nothing listens on the
        // port, so waiting longer cannot help. Other receive errors wait for the next datagram.
        if (size < 0) {
            refused = errno == ECONNREFUSED;
            continue;
        }
        // The first datagram received decides: a browser that answers without this instance on TCP
        // ends the search at once with its own message.
        answer.port = portFromReply(QByteArray(buffer, int(size)), instance);
        if (answer.port == 0) {
            answer.failure = QStringLiteral("SQL Server Browser ที่ %1 ไม่รู้จักอินสแตนซ์ %2 "
                                            "ที่รับการเชื่อมต่อ TCP")
                                 .arg(host, instance);
            break;
        }
    }
    ::close(fd);
    // A port or a failure set in the loop is final. Otherwise the loop ran out of time or was
    // refused, and the message says which.
    if (answer.port != 0 || !answer.failure.isEmpty())
        return answer;
    answer.failure = refused ? QStringLiteral("ไม่มี SQL Server Browser ที่ %1 (UDP พอร์ต %2) "
                                              "จึงหาพอร์ตของอินสแตนซ์ %3 ไม่ได้: ให้เปิดบริการ "
                                              "SQL Server Browser หรือระบุพอร์ตใน Database "
                                              "Server เช่น %1,1433")
                                   .arg(host)
                                   .arg(SqlBrowser::Port)
                                   .arg(instance)
                             : noAnswer(host, instance, limit);
    return answer;
}

#else

SqlBrowser::Answer SqlBrowser::instancePort(const QString &host,
                                            const QString &instance,
                                            std::chrono::milliseconds limit,
                                            int browserPort)
{
    // The drivers here ask the browser themselves.
    Q_UNUSED(host)
    Q_UNUSED(instance)
    Q_UNUSED(limit)
    Q_UNUSED(browserPort)
    return {};
}

#endif
