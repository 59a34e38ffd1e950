#include "wireproxy.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The protocol's untyped requests before the startup message.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

quint32 int32At(const QByteArray &b, qsizetype at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return ntohl(v);
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

double seconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

// The statement as one line, numbers of prepared statements left out.
QString label(QString sql)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    sql = sql.replace(space, QStringLiteral(" ")).trimmed();
    return sql.left(110);
}

} // namespace

WireProxy::WireProxy(const QString &unixSocket, int delayMicroseconds)
    : m_socket(unixSocket)
    , m_delay(delayMicroseconds)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

WireProxy::~WireProxy()
{
    m_stop = true;
    if (m_listen >= 0)
        ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    if (m_listen >= 0)
        ::close(m_listen);
    for (std::thread &t : m_connections)
        t.join();
}

void WireProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd p { m_listen, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

void WireProxy::serve(int client)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = m_socket.toLocal8Bit();
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    std::atomic<int> singleByteAnswers { 0 };
    // Server to client: passed on at once; a ReadyForQuery ends the statement's time.
    std::thread back([&] {
        QByteArray pending;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(server, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(client, buf, n))
                break;
            pending.append(buf, n);
            for (;;) {
                if (singleByteAnswers > 0 && !pending.isEmpty()) {
                    pending.remove(0, 1);
                    --singleByteAnswers;
                    continue;
                }
                if (pending.size() < 5)
                    break;
                const qsizetype size = 1 + qsizetype(int32At(pending, 1));
                if (pending.size() < size)
                    break;
                if (pending.at(0) == 'Z')
                    record({}, seconds());
                pending.remove(0, size);
            }
        }
        ::shutdown(client, SHUT_RDWR);
    });
    // Client to server: each read that holds a message is held first.
    QByteArray pending;
    bool typed = false;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        pending.append(buf, n);
        bool message = false;
        for (;;) {
            if (!typed) {
                if (pending.size() < 8)
                    break;
                const qsizetype size = qsizetype(int32At(pending, 0));
                if (pending.size() < size)
                    break;
                const quint32 code = int32At(pending, 4);
                if (code == kSslRequest || code == kGssRequest)
                    ++singleByteAnswers;
                else
                    typed = true;
                pending.remove(0, size);
                message = true;
                continue;
            }
            if (pending.size() < 5)
                break;
            const qsizetype size = 1 + qsizetype(int32At(pending, 1));
            if (pending.size() < size)
                break;
            if (pending.at(0) == 'Q')
                record(pending.mid(5, size - 6), seconds());
            pending.remove(0, size);
            message = true;
        }
        if (message && m_delay > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(m_delay));
        if (!sendAll(server, buf, n))
            break;
    }
    ::shutdown(server, SHUT_RDWR);
    back.join();
    ::close(server);
    ::close(client);
}

void WireProxy::record(const QByteArray &query, double now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (query.isNull()) { // the answer is complete
        if (m_lastAt >= 0)
            m_time[m_last] += now - m_lastAt;
        m_lastAt = -1;
        return;
    }
    const QString sql = QString::fromUtf8(query);
    ++m_counts.roundTrips;
    static const QRegularExpression prepare(QStringLiteral("^PREPARE\\s+(\\S+)\\s+AS\\s+(.*)$"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression execute(
        QStringLiteral("^EXECUTE\\s+([A-Za-z0-9_]+)"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = prepare.match(sql); m.hasMatch()) {
        m_prepared.insert(m.captured(1), m.captured(2));
        m_last = QStringLiteral("(prepare) ") + label(m.captured(2));
    } else if (const auto e = execute.match(sql); e.hasMatch()) {
        ++m_counts.statements;
        m_last = label(m_prepared.value(e.captured(1), sql));
    } else if (sql.startsWith(QLatin1String("DEALLOCATE"), Qt::CaseInsensitive)) {
        m_last = QStringLiteral("(deallocate)");
    } else {
        // Statements sent together go as one message, joined by ";\n": the
        // one whose answer is waited for comes last.
        const QStringList together = sql.split(QStringLiteral(";\n"));
        m_counts.statements += together.size();
        m_last = together.size() > 1 ? QStringLiteral("(%1 with) ").arg(together.size() - 1) + label(together.last())
                                     : label(sql);
    }
    m_lastAt = now;
}

WireProxy::Counts WireProxy::counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

QHash<QString, double> WireProxy::timeByStatement() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_time;
}

void WireProxy::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_counts = {};
    m_time.clear();
    m_lastAt = -1;
}
