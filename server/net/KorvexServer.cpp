#include "KorvexServer.h"

#include "ClientSession.h"
#include "NetErrors.h"

#include "db/protocol/Answer.h"
#include "db/protocol/Frame.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

// Refusals under a flood are logged at most this often, with a count of the others.
constexpr qint64 kRefusalLogIntervalMs = 1000;

} // namespace

KorvexServer::KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_limits(limits)
    , m_log(std::move(log))
    , m_budget(limits.memoryBudget, limits.maxSessions, limits.maxPendingOutput)
    , m_slots{0, limits.maxSessions}
{
    // Many clients may connect at the same moment (every till at opening time).
    m_server.setListenBacklogSize(512);
    connect(&m_server, &QTcpServer::newConnection, this, &KorvexServer::acceptPending);
    connect(&m_server, &QTcpServer::acceptError, this, &KorvexServer::acceptFailed);
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        m_server.resumeAccepting();
        // Connections that waited in the backlog meanwhile announce nothing new.
        acceptPending();
    });
}

KorvexServer::~KorvexServer()
{
    stop();
}

bool KorvexServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void KorvexServer::acceptPending()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_acceptFailing) {
            m_acceptFailing = false;
            m_log(u"accepting connections again"_s);
        }
        const QString address = socket->peerAddress().toString();
        if (const QString refusal = preHelloRefusal(address); !refusal.isEmpty()) {
            refuseConnection(socket, refusal, u"%1 connections without hello"_s.arg(m_preHello.size()));
            continue;
        }
        const quint64 id = m_nextId++;
        auto* session = new ClientSession(id, socket, m_service, m_limits, m_slots, m_budget, m_log, this);
        connect(session, &ClientSession::greeted, this, &KorvexServer::greeted);
        connect(session, &ClientSession::finished, this, &KorvexServer::forget);
        m_sessions.emplace(id, session);
        m_preHello.emplace(id, address);
        ++m_preHelloByAddress[address];
    }
}

// Qt has stopped accepting (for instance the process has no descriptor left); the
// connection waits in the backlog. Try again after a pause instead of at once, which
// would only fail again and burn the CPU, and say so once.
void KorvexServer::acceptFailed(QAbstractSocket::SocketError error)
{
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        m_log(u"cannot accept connections (%1, error %2); retrying every %3 ms"_s.arg(m_server.errorString())
                  .arg(int(error))
                  .arg(m_limits.acceptPauseMs));
    }
    m_server.pauseAccepting();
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

void KorvexServer::greeted(quint64 id)
{
    leavePreHello(id);
}

void KorvexServer::leavePreHello(quint64 id)
{
    const auto it = m_preHello.find(id);
    if (it == m_preHello.end())
        return;
    const auto byAddress = m_preHelloByAddress.find(it->second);
    if (byAddress != m_preHelloByAddress.end() && --byAddress->second <= 0)
        m_preHelloByAddress.erase(byAddress);
    m_preHello.erase(it);
}

void KorvexServer::forget(quint64 id)
{
    leavePreHello(id);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    it->second->deleteLater();
    m_sessions.erase(it);
}

void KorvexServer::stop()
{
    m_server.close();
    m_acceptPause.stop();
    auto sessions = std::exchange(m_sessions, {});
    m_preHello.clear();
    m_preHelloByAddress.clear();
    for (auto& [id, session] : sessions) {
        session->shutDown(u"server stopping"_s);
        delete session;
    }
}

} // namespace korvexd
