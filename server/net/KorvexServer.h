#pragma once

#include "MemoryBudget.h"
#include "NetworkLoop.h"
#include "RequestDispatcher.h"
#include "ServerLimits.h"
#include "ServerLog.h"
#include "WorkerPool.h"

#include "service/Service.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace korvexd {

class ClientSession;

// Signed-on sessions against their limit; a session takes a slot with its hello. The
// sessions of all network threads share them.
struct SessionSlots {
    explicit SessionSlots(int maxSessions) : max(maxSessions) {}

    // A slot, unless all are taken.
    bool take()
    {
        int taken = signedOn.load();
        do {
            if (taken >= max)
                return false;
        } while (!signedOn.compare_exchange_weak(taken, taken + 1));
        return true;
    }
    void giveBack() { signedOn.fetch_sub(1); }

    std::atomic<int> signedOn{0};
    const int max;
};

// Accepts connections and gives each its ClientSession. The network side is event-driven:
// connections are accepted on the thread that owns the server, and each becomes a session
// on one of a few NetworkLoop threads (in turn), which reads, writes and keeps the time
// limits; a slow or stuck client only ever waits on itself. The sessions' requests run on
// the server's WorkerPool, one at a time per session, so a slow request delays only its
// own session; each answer is framed on the worker and comes back to the session's
// thread as a queued call, to be written by its session, or dropped when the session has
// gone meanwhile (sessions are found by id, and ids are never reused). What sessions
// share (their slots, the memory budget, the allowance before the hello, the log) is
// thread-safe.
//
// Connections that have not said hello yet are held to a small allowance of their own
// (in all, and per client address); beyond it a new connection is refused at once, so
// a flood of idle connections never takes the slots of signed-on sessions.
class KorvexServer final : public QObject {
    Q_OBJECT

public:
    KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent = nullptr);
    ~KorvexServer() override;
    Q_DISABLE_COPY_MOVE(KorvexServer)

    // With tls, every connection is TLS (QSslServer): the handshake must finish within
    // the hello time limit before the connection becomes a session.
    bool listen(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls = std::nullopt);
    QString errorString() const { return m_server->errorString(); }
    QHostAddress address() const { return m_server->serverAddress(); }
    quint16 port() const { return m_server->serverPort(); }

    int sessionCount() const { return m_sessionCount.load(); }
    int signedOnCount() const { return m_slots.signedOn.load(); }
    int preHelloCount() const;
    const MemoryBudget& memoryBudget() const { return m_budget; }

    int workerCount() const { return m_pool.threadCount(); }
    int networkThreadCount() const { return int(m_loops.size()); }

    // Stops listening and ends every session at once, then waits for the requests still
    // running on workers (the requests waiting are dropped); afterwards nothing of the
    // service is in use, so the service may go.
    void stop();

private:
    void useListener(std::unique_ptr<QTcpServer> server);
    void acceptPending();
    void takePending();
    void admit(QTcpSocket* socket);
    void acceptFailed(int error);
    QString preHelloRefusal(const QString& address) const;
    void refuseConnection(QTcpSocket* socket, const QString& description, const QString& reason);
    ClientSession* makeSession(quint64 id, QTcpSocket* socket, NetworkLoop* loop);
    void ended(quint64 id);
    void leavePreHello(quint64 id);
    void run(NetworkLoop* loop, quint64 id, std::shared_ptr<RequestDispatcher> dispatcher,
             korvex::protocol::Request request);

    std::unique_ptr<QTcpServer> m_server;
    std::function<void(qintptr)> m_handOver; // gives an accepted descriptor to m_server
    Service& m_service;
    const ServerLimits m_limits;
    const LogSink m_log;
    MemoryBudget m_budget;
    SessionSlots m_slots;
    std::atomic<int> m_sessionCount{0};
    mutable std::mutex m_preHelloMutex; // guards the two maps below
    std::map<quint64, QString> m_preHello;    // session id -> client address, until the hello
    std::map<QString, int> m_preHelloByAddress;
    quint64 m_nextId = 1;
    std::vector<std::unique_ptr<NetworkLoop>> m_loops;
    size_t m_nextLoop = 0;
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer m_acceptPause;
    bool m_acceptFailing = false; // logged once until accepting works again
    QElapsedTimer m_sinceRefusalLog;
    qint64 m_refusedUnlogged = 0;
    WorkerPool m_pool; // last: stopped (by stop()) before anything above goes
};

} // namespace korvexd
