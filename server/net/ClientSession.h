#pragma once

#include "HandleTable.h"
#include "MemoryBudget.h"
#include "RequestDispatcher.h"
#include "ServerLimits.h"
#include "ServerLog.h"

#include "db/protocol/Frame.h"
#include "service/Service.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace korvexd {

struct SessionSlots;

// One client connection, which is one server session: reads frames without ever
// blocking, checks the hello, answers each request in order, and ends on its own when
// the client misbehaves (malformed or oversized frame, no hello in time, a frame not
// completed in time), idles too long, or goes away. Its failures never reach other
// sessions. What it holds (unsent answers, result-set rows) is charged to the server's
// memory budget; beyond its share it stops reading requests until its client has taken
// its answers, and refuses to run further queries.
class ClientSession final : public QObject {
    Q_OBJECT

public:
    ClientSession(quint64 id, QTcpSocket* socket, Service& service, const ServerLimits& limits, SessionSlots& sessionSlots,
                  MemoryBudget& budget, LogSink log, QObject* parent = nullptr);
    ~ClientSession() override;
    Q_DISABLE_COPY_MOVE(ClientSession)

    quint64 id() const { return m_id; }

    // Ends the session at once (the server is stopping); emits nothing.
    void shutDown(const QString& reason);

signals:
    // The hello was accepted; the session holds a session slot now.
    void greeted(quint64 id);
    // The session has ended and may be deleted (later, not from the slot).
    void finished(quint64 id);

private:
    enum class State { AwaitingHello, Ready, Closing, Closed };

    void processInput();
    bool holdingBack() const;
    void watchFrameDeadline(bool holdingBack);
    void updateHeld();
    void handleFrame(const QByteArray& body);
    void greet(const korvex::protocol::Request& request);
    void answer(const korvex::protocol::Request& request, const korvex::protocol::Answer& answer);
    void send(const korvex::protocol::Answer& answer);
    void refuse(int number, const QString& description, const QString& reason);
    void violation(const QString& reason);
    void close(const QString& reason);
    void release();
    void finish();
    void logEnd();
    void onDisconnected();
    void logError(const QString& text);

    const quint64 m_id;
    QTcpSocket* m_socket;
    Service& m_service;
    const ServerLimits m_limits;
    SessionSlots& m_slots;
    bool m_holdsSlot = false;
    BudgetAccount m_account;
    const LogSink m_log;
    const QString m_peer;

    State m_state = State::AwaitingHello;
    korvex::protocol::FrameReader m_reader;
    QTimer m_handshakeTimer;
    QTimer m_idleTimer;
    QTimer m_frameTimer;
    QTimer m_graceTimer;

    QString m_nameSpace;
    qint64 m_requests = 0;
    qint64 m_errors = 0;
    QString m_endReason;
    std::unique_ptr<ServiceSession> m_serviceSession;
    HandleTable m_handles;
    std::unique_ptr<RequestDispatcher> m_dispatcher;
};

} // namespace korvexd
