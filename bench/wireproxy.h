#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A loopback TCP proxy in front of a PostgreSQL server's Unix socket, for the
// benchmark: it counts the round trips a client makes (every query message it
// sends waits for the server's answer) and can hold each message a fixed time
// before passing it on, as a shop's network would. It also times each
// statement from its message to the next one, named by its SQL, for the
// figures of where a save spends its time.
class WireProxy {
public:
    // Forwards to the server listening on `unixSocket`; each message from the
    // client is held `delayMicroseconds` first.
    WireProxy(const QString &unixSocket, int delayMicroseconds);
    ~WireProxy();
    WireProxy(const WireProxy &) = delete;
    WireProxy &operator=(const WireProxy &) = delete;

    // The TCP port on 127.0.0.1, 0 when it could not listen.
    int port() const { return m_port; }

    struct Counts {
        long long roundTrips = 0; // query messages (PREPARE, EXECUTE, DEALLOCATE, BEGIN, …)
        long long statements = 0; // of them: what the program asked to run (EXECUTE and plain ones)
    };
    Counts counts() const;
    // Seconds per statement text (PREPARE'd text for an EXECUTE), since the last reset.
    QHash<QString, double> timeByStatement() const;
    void reset();

private:
    void acceptLoop();
    void serve(int client);
    void record(const QByteArray &query, double now);

    QString m_socket;
    int m_delay;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    Counts m_counts;
    QHash<QString, QString> m_prepared; // statement name → its SQL
    QHash<QString, double> m_time;
    QString m_last;        // the statement under way
    double m_lastAt = -1; // when it was sent
};
