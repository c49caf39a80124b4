#pragma once

#include "MemoryBudget.h"
#include "RequestDispatcher.h"
#include "ServerLimits.h"
#include "ServerLog.h"

#include "protocol/Frame.h"
#include "service/Service.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace korvexd {

struct SessionSlots;

// Runs a request of the session with the given id on a worker; its answer comes back
// to ClientSession::answered on the session's thread, unless the session is gone by then.
using RunRequest =
    std::function<void(quint64 sessionId, std::shared_ptr<RequestDispatcher> dispatcher, korvex::protocol::Request request)>;

// One client connection, which is one server session: reads frames without ever
// blocking, checks the hello, answers each request in order, and ends on its own when
// the client misbehaves (malformed or oversized frame, no hello in time, a frame not
// completed in time), idles too long, or goes away. Its failures never reach other
// sessions. What it holds (unsent answers, rows of result sets and read ahead) is
// charged to the server's memory budget; beyond its share it stops reading requests until
// its client has taken its answers, and refuses to run further queries.
//
// The session lives on its network thread; its requests run on workers (RunRequest), one
// at a time: while one runs, the session reads no further frame, so pipelined requests
// wait in its socket (TCP holds the client back beyond that) and are answered in order.
// A call that an object answers from memory (RequestDispatcher::serveAtOnce) is answered
// on the session's thread, in its turn.
class ClientSession final : public QObject {
    Q_OBJECT

public:
    ClientSession(quint64 id, QTcpSocket* socket, Service& service, const ServerLimits& limits, SessionSlots& sessionSlots,
                  MemoryBudget& budget, LogSink log, RunRequest run, QObject* parent = nullptr);
    ~ClientSession() override;
    Q_DISABLE_COPY_MOVE(ClientSession)

    quint64 id() const { return m_id; }

    // The answer to the request running on a worker: written, and the next request read.
    // Dropped when the session is ending.
    void answered(const ServedAnswer& served);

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
    void write(const ServedAnswer& served);
    void send(const korvex::protocol::Answer& answer);
    void sendFrame(const QByteArray& frame);
    void restartIdleTimer();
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
    const RunRequest m_run;
    const QString m_peer;
    const bool m_plainTcp; // not TLS: answers may go to the socket directly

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
    std::shared_ptr<RequestDispatcher> m_dispatcher; // from the hello on; shared with the request running
    bool m_running = false;    // a request runs on a worker; no further frame is read meanwhile
    qint64 m_rowsHeld = 0;     // what the result sets held after the last request
};

} // namespace korvexd
