#pragma once

#include "Admission.h"
#include "BurstLog.h"
#include "MemoryBudget.h"
#include "NetworkLoop.h"
#include "ServerLimits.h"
#include "ServerLog.h"
#include "SessionShared.h"
#include "WorkerPool.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace korvexd {

class Service;

// korvexd's network side: accepts the connections and hands each, with its place in the
// Admission, to one of a few NetworkLoops (in turn), which makes it a session and runs it.
// Quick requests are answered on the loops; slow ones run on the WorkerPool of workers,
// password checks on a pool of their own. The threads, what each owns and how work
// crosses between them: docs/server-threads.md.
//
// The server itself lives on the thread that made it (korvexd's main thread) and is used
// there only: it owns the listening socket, the loops and pools, and what they share
// (SessionShared).
class KorvexServer final : public QObject {
    Q_OBJECT

public:
    KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent = nullptr);
    ~KorvexServer() override; // stop(), then waits for requests still running, without a limit
    Q_DISABLE_COPY_MOVE(KorvexServer)

    // With tls, every connection is TLS: its handshake is done on its network thread and
    // must end within the hello time limit, like the hello after it.
    bool listen(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls = std::nullopt);
    QString errorString() const { return m_listener.errorString(); }
    QHostAddress address() const { return m_listener.serverAddress(); }
    quint16 port() const { return m_listener.serverPort(); }

    int sessionCount() const { return m_admission.connections(); }
    int signedOnCount() const { return m_admission.sessions(); }
    int preHelloCount() const { return m_admission.waiting(); }
    const MemoryBudget& memoryBudget() const { return m_budget; }

    int workerCount() const { return m_workers.threadCount(); }
    int passwordCheckCount() const { return m_passwordChecks.threadCount(); }
    int passwordChecksWaiting() { return m_passwordChecks.waitingCount(); }
    int networkThreadCount() const { return int(m_loops.size()); }

    // Stops accepting, drops the requests waiting for a thread, gives those still running
    // until limits.stopTimeoutMs to finish (their answers are still sent), then ends every
    // session and the network threads. True when no request runs any more: nothing of the
    // service is in use, so it may go. False when some still ran at the time limit: they
    // go on, so the service must stay until this server is destroyed (which waits for
    // them) or the process ends.
    bool stop();

private:
    // Debug builds check the rule above where the server changes.
    void assertOwnThread() const;
    void acceptPending();
    void acceptFailed(int error);
    void admit(int descriptor, const QHostAddress& peer);

    Service& m_service;
    const ServerLimits m_limits;
    const LogSink m_log;
    BurstLog m_connectionLog;
    MemoryBudget m_budget;
    Admission m_admission;
    std::optional<QSslConfiguration> m_tls;
    QTcpServer m_listener; // listens only; the accepting is done here (see acceptPending)
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer m_acceptPause;
    QTimer m_logFlush;
    bool m_acceptFailing = false; // logged once until accepting works again
    quint64 m_nextId = 1;
    size_t m_nextLoop = 0;
    bool m_stopped = false;
    bool m_stoppedClean = true;
    // Before the pools: a request still running after the stop delivers its answer to its
    // loop, which must still be there (it drops the answer).
    std::vector<std::unique_ptr<NetworkLoop>> m_loops;
    WorkerPool m_workers;
    WorkerPool m_passwordChecks;
    const SessionShared m_shared; // references only
};

} // namespace korvexd
