#pragma once

#include "MemoryBudget.h"
#include "RequestDispatcher.h"
#include "SessionShared.h"

#include "protocol/Frame.h"
#include "service/Service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class QSslSocket;
class QTcpSocket;

namespace korvexd {

class NetworkLoop;

// One client connection, which is one server session: reads frames without ever
// blocking, checks the hello, answers each request in order, and ends on its own when
// the client misbehaves (malformed or oversized frame, no hello in time, a frame not
// completed in time), idles too long, or goes away. Its failures never reach other
// sessions. What it holds (unsent answers, rows of result sets and read ahead) is
// charged to the server's memory budget; beyond its share it stops reading requests until
// its client has taken its answers, and refuses to run further queries.
//
// Owned by its NetworkLoop and used on the loop's thread only. A request runs where its
// dispatcher says (RequestDispatcher::laneOf): a quick one here, in its turn; a slow one
// on a worker or in the password checks' lane, to which the session hands its dispatcher
// until the answer comes back (answered). Meanwhile the session reads no further frame, so
// pipelined requests wait in its socket (TCP holds the client back beyond that) and every
// answer goes out in the order of the requests.
class ClientSession final : public QObject {
    Q_OBJECT

public:
    // With shared.tls, socket is a QSslSocket whose server handshake the session starts.
    ClientSession(quint64 id, std::unique_ptr<QTcpSocket> socket, const SessionShared& shared, NetworkLoop& loop);
    ~ClientSession() override;
    Q_DISABLE_COPY_MOVE(ClientSession)

    quint64 id() const { return m_id; }

    // The answer to the request that ran elsewhere, with the dispatcher back: written, and
    // the next request read. Dropped (and the dispatcher with it) when the session is ending.
    void answered(const ServedAnswer& served, std::unique_ptr<RequestDispatcher> dispatcher);

    // The allowance before the hello needed room: ends the session unless it is past its hello.
    void pushOut();

    // Ends the session at once (the server is stopping); emits nothing.
    void shutDown(const QString& reason);

signals:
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
    void dispatch(const korvex::protocol::Request& request);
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
    void onSocketError();
    void logError(const QString& text);
    void log(const QString& line);

    const quint64 m_id;
    QTcpSocket* m_socket;  // a child of the session
    QSslSocket* m_tls;     // m_socket as TLS socket; nullptr for plain TCP
    const SessionShared& m_shared;
    const ServerLimits& m_limits;
    NetworkLoop& m_loop;
    bool m_holdsSlot = false;
    BudgetAccount m_account;
    const QString m_peer;

    State m_state = State::AwaitingHello;
    korvex::protocol::FrameReader m_reader;
    QTimer m_handshakeTimer;
    QTimer m_idleTimer;
    QElapsedTimer m_lastRequest; // the idle time counts from here
    QTimer m_frameTimer;
    QTimer m_checkPause; // after a refused password check, the next request waits (see kPauseAfterRefusedCheckMs)
    QTimer m_graceTimer;

    QString m_nameSpace;
    qint64 m_requests = 0;
    qint64 m_errors = 0;
    QString m_endReason;
    bool m_greeted = false; // past the hello: its lines go to the log directly
    std::unique_ptr<RequestDispatcher> m_dispatcher; // from the hello on; away while a request runs elsewhere
    bool m_running = false;    // a request runs elsewhere; no further frame is read meanwhile
    qint64 m_rowsHeld = 0;     // what the result sets held after the last request
};

} // namespace korvexd
