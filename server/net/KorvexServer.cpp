#include "KorvexServer.h"

#include "ClientSession.h"
#include "NetErrors.h"

#include "db/protocol/Answer.h"
#include "db/protocol/Frame.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

KorvexServer::KorvexServer(Service& service, const ServerLimits& limits, LogSink log, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_limits(limits)
    , m_log(std::move(log))
{
    useListener(std::make_unique<QTcpServer>());
}

void KorvexServer::useListener(std::unique_ptr<QTcpServer> server)
{
    m_server = std::move(server);
    // Many clients may connect at the same moment (every till at opening time).
    m_server->setListenBacklogSize(512);
    connect(m_server.get(), &QTcpServer::newConnection, this, &KorvexServer::acceptPending);
    // QSslServer offers a connection only once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &KorvexServer::acceptPending);
}

KorvexServer::~KorvexServer()
{
    stop();
}

bool KorvexServer::listen(const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        server->setHandshakeTimeout(m_limits.handshakeTimeoutMs);
        connect(server.get(), &QSslServer::errorOccurred, this, [this](QSslSocket* socket, QAbstractSocket::SocketError) {
            m_log(u"TLS connection from %1 failed: %2"_s.arg(socket->peerAddress().toString(), socket->errorString()));
        });
        useListener(std::move(server));
    }
    return m_server->listen(address, port);
}

void KorvexServer::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (int(m_sessions.size()) >= m_limits.maxSessions) {
            refuseConnection(socket);
            continue;
        }
        const quint64 id = m_nextId++;
        auto* session = new ClientSession(id, socket, m_service, m_limits, m_log, this);
        connect(session, &ClientSession::finished, this, &KorvexServer::forget);
        m_sessions.emplace(id, session);
    }
}

// Over the limit: the client reads the refusal as the answer to its hello.
void KorvexServer::refuseConnection(QTcpSocket* socket)
{
    m_log(u"refused a connection from %1: already %2 sessions"_s.arg(socket->peerAddress().toString()).arg(m_sessions.size()));
    const auto body = korvex::protocol::encodeAnswer(korvex::protocol::Answer::error(
        TooManySessions, u"Der Server bedient schon %1 Sitzungen; bitte später noch einmal versuchen"_s.arg(m_sessions.size())));
    socket->write(korvex::protocol::encodeFrame(*body));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_limits.closeGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void KorvexServer::forget(quint64 id)
{
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    it->second->deleteLater();
    m_sessions.erase(it);
}

void KorvexServer::stop()
{
    m_server->close();
    auto sessions = std::exchange(m_sessions, {});
    for (auto& [id, session] : sessions) {
        session->shutDown(u"server stopping"_s);
        delete session;
    }
}

} // namespace korvexd
