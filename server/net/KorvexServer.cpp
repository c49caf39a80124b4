#include "KorvexServer.h"

#include "service/Service.h"

#include <QSocketNotifier>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

KorvexServer::KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_limits(limits)
    , m_log(std::move(log))
    , m_connectionLog(m_log)
    , m_budget(limits.memoryBudget, limits.maxSessions, limits.maxPendingOutput)
    , m_admission(limits.maxSessions, limits.maxPreHello, limits.maxPreHelloPerAddress)
    , m_workers("korvexd-work", limits.workerThreads, -1, service)
    , m_passwordChecks("korvexd-check", limits.passwordChecks, std::max(0, limits.waitingPasswordChecks), service)
    , m_shared{service, m_limits, m_log, m_connectionLog, m_admission, m_budget, m_workers, m_passwordChecks, m_tls}
{
    for (int i = 0; i < std::max(1, limits.networkThreads); ++i)
        m_loops.push_back(std::make_unique<NetworkLoop>(i + 1, m_shared));
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
        // Connections that waited in the backlog meanwhile announce nothing new.
        acceptPending();
    });
    connect(&m_logFlush, &QTimer::timeout, this, [this] { m_connectionLog.flush(); });
    m_logFlush.start(1000);
}

void KorvexServer::assertOwnThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "KorvexServer", "used off the thread that owns it");
}

KorvexServer::~KorvexServer()
{
    assertOwnThread();
    stop();
    // m_passwordChecks and m_workers go first: they wait for requests still running.
}

// QTcpServer makes and owns the listening socket, but the accepting is done here: after
// one accept has come back empty (EAGAIN), QTcpServer reports every later failure as
// temporary, so at the descriptor limit it would retry at once, forever, at full CPU.
// An accepted descriptor goes to a network thread, which makes the socket (and for TLS
// does the handshake).
bool KorvexServer::listen(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls)
{
    assertOwnThread();
    m_tls = tls;
    // Many clients may connect at the same moment (every till at opening time).
    m_listener.setListenBacklogSize(512);
    if (!m_listener.listen(address, port))
        return false;
    m_listener.pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_listener.socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &KorvexServer::acceptPending);
    return true;
}

void KorvexServer::acceptPending()
{
    while (m_acceptNotifier && m_acceptNotifier->isEnabled()) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int descriptor = ::accept4(int(m_listener.socketDescriptor()), reinterpret_cast<sockaddr*>(&peer),
                                         &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue; // that connection is gone; the next may be fine
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (m_acceptFailing) {
                    m_acceptFailing = false;
                    m_log(u"accepting connections again"_s);
                }
                return;
            }
            acceptFailed(error);
            return;
        }
        admit(descriptor, QHostAddress(reinterpret_cast<const sockaddr*>(&peer)));
    }
}

// The connection counts against the allowance before the hello from now on; when that is
// full, an older waiting connection makes room and its loop ends it.
void KorvexServer::admit(int descriptor, const QHostAddress& peer)
{
    assertOwnThread();
    const quint64 id = m_nextId++;
    NetworkLoop* loop = m_loops[m_nextLoop++ % m_loops.size()].get();
    const QString address = peer.toString();
    if (const std::optional<Admission::Waiting> pushedOut = m_admission.admit(id, address, loop)) {
        m_connectionLog.write(u"session %1 from %2 makes room: session %3 from %4 waited longest without hello"_s
                                  .arg(id)
                                  .arg(address)
                                  .arg(pushedOut->id)
                                  .arg(pushedOut->address));
        pushedOut->loop->pushOut(pushedOut->id);
    }
    loop->adopt(id, descriptor);
}

// Accepting failed (for instance the process has no descriptor left); the connection
// waits in the backlog. Try again after a pause instead of at once, which would only
// fail again and burn the CPU, and say so once until a retry finds the backlog empty.
void KorvexServer::acceptFailed(int error)
{
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        m_log(u"cannot accept connections (%1); retrying every %2 ms"_s.arg(QString::fromLocal8Bit(std::strerror(error)))
                  .arg(m_limits.acceptPauseMs));
    }
    m_acceptNotifier->setEnabled(false);
    m_acceptPause.start(m_limits.acceptPauseMs);
}

// The pools stop taking requests first, so that the sessions, which go on meanwhile,
// start nothing new; the running requests get their time; then the sessions end, and
// with them the network threads and their store connections.
bool KorvexServer::stop()
{
    assertOwnThread();
    if (m_stopped)
        return m_stoppedClean;
    m_stopped = true;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    m_listener.close();
    m_acceptPause.stop();
    m_workers.close();
    m_passwordChecks.close();
    const QDeadlineTimer deadline(m_limits.stopTimeoutMs);
    m_stoppedClean = m_workers.waitUntil(deadline);
    m_stoppedClean = m_passwordChecks.waitUntil(deadline) && m_stoppedClean;
    for (const auto& loop : m_loops)
        loop->shutDown(u"server stopping"_s);
    m_logFlush.stop();
    m_connectionLog.flush(true);
    return m_stoppedClean;
}

} // namespace korvexd
