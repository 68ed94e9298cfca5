// An IPP printer that answers late, on the loopback interface: it takes every connection and
// request and holds them until it is released, then hands each request to the printer behind
// it and that printer's answer back. Never released (or with no printer behind it) it is a
// printer that is switched on but silent: it keeps every connection open and answers nothing.
#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class LatePrinter {
public:
    // `printerPort`: where the answering printer listens; 0 for none.
    explicit LatePrinter(int printerPort = 0) : m_printerPort(printerPort)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LatePrinter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    LatePrinter(const LatePrinter&) = delete;
    LatePrinter& operator=(const LatePrinter&) = delete;

    bool Ok() const { return m_port != 0; }
    int Port() const { return m_port; }
    QString Uri() const { return QStringLiteral("ipp://127.0.0.1:%1/ipp/print").arg(m_port); }

    // Requests held now: in full, unanswered, their connection open.
    int Held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    // Waits at most `ms` for a request to be held.
    bool WaitForRequest(int ms) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_held > 0; });
    }
    // The requests it was sent in full so far, answered or not; with `naming`, those that hold
    // that text (an attribute asked for).
    int Requests(const QByteArray& naming = QByteArray()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count_if(m_requests.begin(), m_requests.end(),
                                 [&](const QByteArray& r) { return naming.isEmpty() || r.contains(naming); }));
    }
    // The requests handed on to the printer behind it, whose answers went back.
    int Answered() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }
    // From now on every request goes on to the printer behind it; with `except`, those that
    // hold that text (an attribute asked for) stay held until a release without one.
    void Release(const QByteArray& except = QByteArray())
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_except = except;
        }
        m_released = true;
    }
    // The held requests that hold that text (an attribute asked for) get no answer: their
    // connections are closed, as a printer switched off would.
    void Drop(const QByteArray& naming)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drop = naming;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd = -1;
        QByteArray request;
        Clock::time_point lastByte;
        bool held = false;
    };

    void Run()
    {
        std::vector<Connection> connections;
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const Connection& c : connections)
                fds.push_back({c.fd, POLLIN, 0});
            poll(fds.data(), nfds_t(fds.size()), 20);
            for (size_t i = 0; i + 1 < fds.size(); ++i) {
                if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t n = recv(connections[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // The asker gave up.
                    Forget(connections[i]);
                    continue;
                }
                connections[i].request.append(buffer, int(n));
                connections[i].lastByte = Clock::now();
            }
            connections.erase(
                std::remove_if(connections.begin(), connections.end(), [](const Connection& c) { return c.fd < 0; }),
                connections.end());
            if (fds[0].revents & POLLIN) {
                const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    connections.push_back({fd, {}, Clock::now(), false});
            }
            // A request is in once nothing more came for a while.
            for (Connection& c : connections) {
                if (!c.held && !c.request.isEmpty() && Clock::now() - c.lastByte > std::chrono::milliseconds(200)) {
                    c.held = true;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_held;
                    m_requests.push_back(c.request);
                    m_changed.notify_all();
                }
            }
            QByteArray drop;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                drop = std::exchange(m_drop, QByteArray());
            }
            for (Connection& c : connections) {
                if (!drop.isEmpty() && c.held && c.request.contains(drop))
                    Forget(c);
            }
            connections.erase(
                std::remove_if(connections.begin(), connections.end(), [](const Connection& c) { return c.fd < 0; }),
                connections.end());
            if (m_released && m_printerPort != 0) {
                for (Connection& c : connections) {
                    if (c.held && !Kept(c) && Forward(c)) {
                        Forget(c);
                        std::lock_guard<std::mutex> lock(m_mutex);
                        ++m_answered;
                    }
                }
                connections.erase(std::remove_if(connections.begin(), connections.end(),
                                                 [](const Connection& c) { return c.fd < 0; }),
                                  connections.end());
            }
        }
        for (Connection& c : connections)
            Forget(c);
    }

    bool Kept(const Connection& c) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_except.isEmpty() && c.request.contains(m_except);
    }

    void Forget(Connection& c)
    {
        if (c.held) {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_held;
        }
        close(c.fd);
        c = Connection();
    }

    // Sends the request to the printer and its answer back, until the printer has said nothing
    // for a while.
    bool Forward(const Connection& c) const
    {
        const int printer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(m_printerPort));
        bool sent = printer >= 0 && connect(printer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    send(printer, c.request.constData(), size_t(c.request.size()), MSG_NOSIGNAL) == c.request.size();
        bool answered = false;
        pollfd in{printer, POLLIN, 0};
        while (sent && poll(&in, 1, answered ? 300 : 10000) == 1) {
            char buffer[4096];
            const ssize_t n = recv(printer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            sent = send(c.fd, buffer, size_t(n), MSG_NOSIGNAL) == n;
            answered = sent;
        }
        if (printer >= 0)
            close(printer);
        return answered;
    }

    const int m_printerPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_held = 0;
    std::vector<QByteArray> m_requests;
    QByteArray m_except;
    QByteArray m_drop;
    int m_answered = 0;
    std::thread m_thread;
};
