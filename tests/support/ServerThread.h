#pragma once

#include "net/ServerLimits.h"
#include "service/Service.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

namespace korvexd {
class KorvexServer;
}

// Runs korvexd's network layer (KorvexServer) on loopback in a thread of the test, over
// any Service (usually FakeService), so the test's own thread can make blocking calls.
// The requests run on the server's own workers (ServerLimits::workerThreads).
// The server's log lines are kept for checks.
namespace korvex::test {

class ServerThread final {
public:
    explicit ServerThread(korvexd::Service& service, const korvexd::ServerLimits& limits = {});
    ~ServerThread();
    Q_DISABLE_COPY_MOVE(ServerThread)

    quint16 port() const { return m_port; }
    QString connectionString(const QString& nameSpace = QStringLiteral("KORVEX")) const;

    int sessionCount();    // asks the server's thread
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
