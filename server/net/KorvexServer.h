#pragma once

#include "ServerLimits.h"
#include "ServerLog.h"

#include "service/Service.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

#include <map>
#include <memory>
#include <optional>

namespace korvexd {

class ClientSession;

// Accepts connections and gives each its ClientSession. Everything runs on the thread
// that owns the server, event-driven; a slow or stuck client only ever waits on itself.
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

    int sessionCount() const { return int(m_sessions.size()); }

    // Stops listening and ends every session at once, releasing their service sessions.
    void stop();

private:
    void useListener(std::unique_ptr<QTcpServer> server);
    void acceptPending();
    void refuseConnection(QTcpSocket* socket);
    void forget(quint64 id);

    std::unique_ptr<QTcpServer> m_server;
    Service& m_service;
    const ServerLimits m_limits;
    const LogSink m_log;
    std::map<quint64, ClientSession*> m_sessions;
    quint64 m_nextId = 1;
};

} // namespace korvexd
