#include "KorvexServer.h"

#include "ClientSession.h"

#include "protocol/Answer.h"
#include "protocol/Frame.h"

#include <QSocketNotifier>
#include <QSslServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

// Refusals under a flood are logged at most this often, with a count of the others.
constexpr qint64 kRefusalLogIntervalMs = 1000;

// A listener that takes descriptors accepted elsewhere (see KorvexServer::listen).
template <typename Listener>
class HandOver final : public Listener {
public:
    using Listener::incomingConnection;
};

} // namespace

KorvexServer::KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_limits(limits)
    , m_log(std::move(log))
    , m_budget(limits.memoryBudget, limits.maxSessions, limits.maxPendingOutput)
    , m_slots(limits.maxSessions)
    , m_pool(limits.workerThreads)
{
    const int loops = limits.networkThreads > 0 ? limits.networkThreads : std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < loops; ++i) {
        m_loops.push_back(std::make_unique<NetworkLoop>(
            i + 1, [this](quint64 id, QTcpSocket* socket, NetworkLoop* loop) { return makeSession(id, socket, loop); }));
    }
    auto server = std::make_unique<HandOver<QTcpServer>>();
    m_handOver = [raw = server.get()](qintptr descriptor) { raw->incomingConnection(descriptor); };
    useListener(std::move(server));
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
        // Connections that waited in the backlog meanwhile announce nothing new.
        acceptPending();
    });
}

void KorvexServer::useListener(std::unique_ptr<QTcpServer> server)
{
    m_server = std::move(server);
    // Many clients may connect at the same moment (every till at opening time).
    m_server->setListenBacklogSize(512);
    // QSslServer offers a connection only once its handshake is done, from inside the
    // socket's handling of what it received: after that signal the socket goes on to
    // decrypt the rest into its buffer. Taken at once and handed to a network thread, the
    // socket would be in use on two threads, and the session could read a half-written
    // buffer. So the connection is taken in the next turn of the event loop.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &KorvexServer::takePending,
            Qt::QueuedConnection);
}

KorvexServer::~KorvexServer()
{
    stop();
}

// The listener (QTcpServer, or QSslServer for TLS) owns the listening socket, but the
// accepting is done here: after one accept has come back empty (EAGAIN), QTcpServer
// reports every later failure as temporary, so at the descriptor limit it would retry
// at once, forever, at full CPU. An accepted descriptor goes back to the listener, which
// makes the socket (and for TLS does the handshake) and offers it as pending.
bool KorvexServer::listen(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls)
{
    if (tls) {
        auto server = std::make_unique<HandOver<QSslServer>>();
        server->setSslConfiguration(*tls);
        server->setHandshakeTimeout(m_limits.handshakeTimeoutMs);
        connect(server.get(), &QSslServer::errorOccurred, this, [this](QSslSocket* socket, QAbstractSocket::SocketError) {
            m_log(u"TLS connection from %1 failed: %2"_s.arg(socket->peerAddress().toString(), socket->errorString()));
        });
        m_handOver = [raw = server.get()](qintptr descriptor) { raw->incomingConnection(descriptor); };
        useListener(std::move(server));
    }
    if (!m_server->listen(address, port))
        return false;
    m_server->pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &KorvexServer::acceptPending);
    return true;
}

void KorvexServer::acceptPending()
{
    while (m_acceptNotifier && m_acceptNotifier->isEnabled()) {
        const int descriptor = ::accept4(int(m_server->socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        m_handOver(descriptor);
        takePending();
    }
}

void KorvexServer::takePending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        admit(socket);
    // Taking a pending connection turns the listener's own accepting on again.
    if (m_server->isListening())
        m_server->pauseAccepting();
}

void KorvexServer::admit(QTcpSocket* socket)
{
    const QString address = socket->peerAddress().toString();
    const quint64 id = m_nextId++;
    {
        const std::lock_guard lock(m_preHelloMutex);
        if (const QString refusal = preHelloRefusal(address); !refusal.isEmpty()) {
            const auto waiting = m_preHello.size();
            refuseConnection(socket, refusal, u"%1 connections without hello"_s.arg(waiting));
            return;
        }
        m_preHello.emplace(id, address);
        ++m_preHelloByAddress[address];
    }
    ++m_sessionCount;
    socket->setParent(nullptr);
    NetworkLoop* loop = m_loops[m_nextLoop++ % m_loops.size()].get();
    loop->adopt(id, socket);
}

// On the loop's thread.
ClientSession* KorvexServer::makeSession(quint64 id, QTcpSocket* socket, NetworkLoop* loop)
{
    auto* session = new ClientSession(
        id, socket, m_service, m_limits, m_slots, m_budget, m_log,
        [this, loop](quint64 sessionId, std::shared_ptr<RequestDispatcher> dispatcher, korvex::protocol::Request request) {
            run(loop, sessionId, std::move(dispatcher), std::move(request));
        },
        loop);
    // Direct: the allowance before the hello is counted at once, on the session's thread.
    connect(session, &ClientSession::greeted, this, &KorvexServer::leavePreHello, Qt::DirectConnection);
    connect(session, &ClientSession::finished, this, &KorvexServer::ended, Qt::DirectConnection);
    return session;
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

// Empty when a connection from the address may wait for its hello, else the refusal.
QString KorvexServer::preHelloRefusal(const QString& address) const
{
    if (int(m_preHello.size()) >= m_limits.maxPreHello)
        return u"Der Server hat schon %1 Verbindungen ohne Anmeldung; bitte später noch einmal versuchen"_s.arg(
            m_preHello.size());
    const auto it = m_preHelloByAddress.find(address);
    if (it != m_preHelloByAddress.end() && it->second >= m_limits.maxPreHelloPerAddress)
        return u"Von %1 gibt es schon %2 Verbindungen ohne Anmeldung; bitte später noch einmal versuchen"_s.arg(address).arg(
            it->second);
    return {};
}

// Refused: the client reads the refusal as the answer to its hello.
void KorvexServer::refuseConnection(QTcpSocket* socket, const QString& description, const QString& reason)
{
    ++m_refusedUnlogged;
    if (!m_sinceRefusalLog.isValid() || m_sinceRefusalLog.elapsed() >= kRefusalLogIntervalMs) {
        m_log(u"refused %1 connection(s), the last from %2: %3"_s.arg(m_refusedUnlogged)
                  .arg(socket->peerAddress().toString(), reason));
        m_refusedUnlogged = 0;
        m_sinceRefusalLog.start();
    }
    const auto body = korvex::protocol::encodeAnswer(korvex::protocol::Answer::error(TooManySessions, description));
    socket->setParent(this);
    socket->write(korvex::protocol::encodeFrame(*body));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_limits.closeGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

int KorvexServer::preHelloCount() const
{
    const std::lock_guard lock(m_preHelloMutex);
    return int(m_preHello.size());
}

void KorvexServer::leavePreHello(quint64 id)
{
    const std::lock_guard lock(m_preHelloMutex);
    const auto it = m_preHello.find(id);
    if (it == m_preHello.end())
        return;
    const auto byAddress = m_preHelloByAddress.find(it->second);
    if (byAddress != m_preHelloByAddress.end() && --byAddress->second <= 0)
        m_preHelloByAddress.erase(byAddress);
    m_preHello.erase(it);
}

void KorvexServer::ended(quint64 id)
{
    leavePreHello(id);
    --m_sessionCount;
}

// On a worker: the request runs, is framed, and goes back to the session's thread. The
// worker lets go of the dispatcher before the answer is on its way, so that once a
// session's answer has arrived, nothing of that request holds the service session any more.
void KorvexServer::run(NetworkLoop* loop, quint64 id, std::shared_ptr<RequestDispatcher> dispatcher,
                       korvex::protocol::Request request)
{
    m_pool.post([loop, id, dispatcher = std::move(dispatcher), request = std::move(request)]() mutable {
        ServedAnswer served;
        try {
            served = dispatcher->serve(request);
        } catch (...) { // memory ran out framing the answer: the session must still get one
            served = serveAnswer(request.op, korvex::protocol::Answer::error(InternalError, u"Interner Serverfehler"_s));
        }
        dispatcher.reset(); // the session's last holder, if it has closed meanwhile
        loop->deliver(id, std::move(served));
    });
}

// The sessions end first, then the requests still running finish (their answers still
// find their loops, which drop them), and then the loops' threads end.
void KorvexServer::stop()
{
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    m_server->close();
    m_acceptPause.stop();
    for (const auto& loop : m_loops)
        loop->shutDown(u"server stopping"_s);
    m_pool.stop();
    m_loops.clear();
    const std::lock_guard lock(m_preHelloMutex);
    m_preHello.clear();
    m_preHelloByAddress.clear();
}

} // namespace korvexd
