#pragma once

#include "net/ServerLimits.h"
#include "service/Service.h"

#include <QMutex>
#include <QSslConfiguration>
#include <QStringList>
#include <QThread>

#include <optional>

namespace korvexd {
class KorvexServer;
}

// Runs korvexd's network layer (KorvexServer) on loopback in a thread of the test, over
// any Service (usually FakeService), so the test's own thread can make blocking calls.
// That thread is the server's main thread; its network threads, workers and password
// checks are its own (ServerLimits). With tls, it serves TLS only. The server's log lines
// are kept for checks.
namespace korvex::test {

class ServerThread final {
public:
    explicit ServerThread(korvexd::Service& service, const korvexd::ServerLimits& limits = {},
                          const std::optional<QSslConfiguration>& tls = std::nullopt);
    ~ServerThread();
    Q_DISABLE_COPY_MOVE(ServerThread)

    quint16 port() const { return m_port; }
    QString connectionString(const QString& nameSpace = QStringLiteral("KORVEX")) const;

    int sessionCount();    // asks the server's thread
    int preHelloCount();   // connections waiting for their hello
    int passwordChecksWaiting(); // password checks queued for a thread of their lane
    // KorvexServer::stop(), as korvexd does at SIGTERM; its answer. The destructor still
    // waits for requests that ran on past it.
    bool stop();
    qint64 memoryPeak();   // the most the sessions held at once (MemoryBudget::peak)
    QStringList log() const;
    // Waits until a log line contains the text; true when it appeared in time.
    bool waitForLog(const QString& text, int timeoutMs = 5000) const;

private:
    QThread m_thread;
    QObject* m_context = nullptr; // lives in m_thread
    korvexd::KorvexServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_logMutex;
    QStringList m_log;
};

} // namespace korvex::test
