#include "ClientSession.h"

#include "KorvexServer.h"

#include "protocol/Answer.h"
#include "protocol/Request.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;
using namespace korvex::protocol;

namespace korvexd {

namespace {

// Frames one session answers itself (refusals, bad requests) in a turn before the others
// get theirs: a client that pipelines thousands of them must not make every other
// session wait. Requests for the service take turns in the workers' queue.
constexpr int kRequestsPerTurn = 64;

// Errors one session logs line by line; beyond them it counts them only, so a client
// sending bad requests in a loop cannot fill the disk with log lines.
constexpr qint64 kLoggedErrorsPerSession = 20;

// "10 s", "200 ms": how a time limit reads in a protocol error.
QString duration(int ms)
{
    return ms % 1000 == 0 ? u"%1 s"_s.arg(ms / 1000) : u"%1 ms"_s.arg(ms);
}

} // namespace

ClientSession::ClientSession(quint64 id, QTcpSocket* socket, Service& service, const ServerLimits& limits,
                             SessionSlots& sessionSlots, MemoryBudget& budget, LogSink log, RunRequest run, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket)
    , m_service(service)
    , m_limits(limits)
    , m_slots(sessionSlots)
    , m_account(budget)
    , m_log(std::move(log))
    , m_run(std::move(run))
    , m_peer(socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()))
    , m_plainTcp(!qobject_cast<QSslSocket*>(socket))
    , m_reader(limits.maxHandshakeBody)
{
    m_socket->setParent(this);
    // Qt stops reading from the kernel once this much waits unread, so a flooding
    // client is slowed by TCP itself instead of filling our memory.
    m_socket->setReadBufferSize(m_limits.readChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientSession::processInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ClientSession::processInput);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientSession::onDisconnected);
    // A reset connection may end without a disconnected signal.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });

    m_handshakeTimer.setSingleShot(true);
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        violation(u"kein hello innerhalb von %1"_s.arg(duration(m_limits.handshakeTimeoutMs)));
    });
    m_handshakeTimer.start(m_limits.handshakeTimeoutMs);

    // A frame begun must be finished soon: a partial frame would otherwise hold the
    // session (and its buffer) until the idle limit.
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        violation(u"Rahmen nicht innerhalb von %1 vollständig (%2 Bytes erhalten)"_s.arg(duration(m_limits.frameTimeoutMs))
                      .arg(m_reader.buffered()));
    });

    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        close(u"idle for %1 s"_s.arg(m_limits.idleTimeoutMs / 1000));
    });

    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        m_socket->abort();
        finish();
    });

    m_log(u"session %1 started from %2"_s.arg(m_id).arg(m_peer));
    // What arrived (or the end of the connection) while the connection was handed to this
    // thread was announced to nobody.
    QMetaObject::invokeMethod(this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
        else
            processInput();
    }, Qt::QueuedConnection);
}

ClientSession::~ClientSession()
{
    release();
}

void ClientSession::processInput()
{
    updateHeld();
    int served = 0;
    while (m_state == State::AwaitingHello || m_state == State::Ready) {
        // Answers the client does not take pause its requests; bytesWritten resumes.
        // So does a request still running: the next is read once it is answered.
        const bool paused = m_running || holdingBack();
        if (paused) {
            watchFrameDeadline(true);
            return;
        }
        QByteArray body;
        switch (m_reader.next(&body)) {
        case FrameReader::Result::Frame:
            m_frameTimer.stop();
            handleFrame(body);
            updateHeld();
            if (++served == kRequestsPerTurn) { // the rest after the other sessions' turns
                QMetaObject::invokeMethod(this, &ClientSession::processInput, Qt::QueuedConnection);
                return;
            }
            break;
        case FrameReader::Result::Oversized:
            violation(u"Rahmen von %1 Bytes angekündigt, Grenze %2"_s.arg(m_reader.announcedLength()).arg(m_reader.maxBody()));
            return;
        case FrameReader::Result::NeedMore:
            if (m_socket->bytesAvailable() <= 0) {
                watchFrameDeadline(false);
                // Every request read is answered: send now rather than in the event loop's
                // next turn (one turn and three system calls less per request). A flush
                // that emits bytesWritten re-enters here and finds nothing to do.
                if (m_socket->bytesToWrite() > 0)
                    m_socket->flush();
                return;
            }
            m_reader.append(m_socket->read(m_limits.readChunk));
            break;
        }
    }
}

// Held back while the unsent answers exceed the session's reserve and its share of the
// budget is used up. Only unsent answers hold it back: they drain as the client reads,
// whereas result-set rows go only when the client closes them, which it could not do
// while its requests go unread.
bool ClientSession::holdingBack() const
{
    const qint64 pending = m_socket->bytesToWrite();
    return pending > 0 && pending >= m_account.reserve() && !m_account.mayGrow();
}

// The deadline runs while part of a frame waits and the session is reading; while the
// session holds its client back, the client cannot finish the frame.
void ClientSession::watchFrameDeadline(bool holdingBack)
{
    if (m_state != State::Ready || holdingBack || m_reader.buffered() == 0) {
        m_frameTimer.stop();
        return;
    }
    if (!m_frameTimer.isActive())
        m_frameTimer.start(m_limits.frameTimeoutMs);
}

void ClientSession::updateHeld()
{
    if (m_state == State::Closed) {
        m_account.set(0);
        return;
    }
    m_account.set(m_socket->bytesToWrite() + m_rowsHeld);
}

void ClientSession::handleFrame(const QByteArray& body)
{
    ++m_requests;
    if (m_state == State::Ready)
        restartIdleTimer();
    const DecodedRequest decoded = decodeRequest(body);
    if (decoded.error) {
        if (decoded.error->kind == RequestDecodeError::Malformed || m_state == State::AwaitingHello) {
            violation(decoded.error->reason);
            return;
        }
        logError(u"bad request: "_s + decoded.error->reason);
        send(Answer::error(BadRequest, u"Ungültige Anfrage: "_s + decoded.error->reason));
        return;
    }
    const Request& request = *decoded.request;
    if (m_state == State::AwaitingHello) {
        greet(request);
        return;
    }
    // Running a query takes memory for its rows; a session beyond its share gets an
    // error instead (closing result sets or taking its answers makes room again).
    if (request.op == Op::Execute && !m_account.mayGrow()) {
        answer(request, Answer::error(MemoryExhausted,
                                      u"Der Server hat für diese Sitzung keinen Speicher mehr frei (%1 KiB belegt); "
                                      u"bitte offene Abfragen schließen"_s.arg(m_account.held() / 1024)));
        return;
    }
    // A call an object answers from what it holds needs no worker: answered here, it
    // saves two thread hand-offs, the larger part of a short request's time.
    if (std::optional<ServedAnswer> served = m_dispatcher->serveAtOnce(request)) {
        m_rowsHeld = served->heldBytes;
        write(*served);
        return;
    }
    // A running request is no idleness; the time counts again from its answer.
    m_idleTimer.stop();
    m_running = true;
    m_run(m_id, m_dispatcher, request);
}

void ClientSession::answered(const ServedAnswer& served)
{
    if (!m_running || m_state != State::Ready)
        return; // the session is ending: nobody waits for the answer
    m_running = false;
    if (served.heldBytes >= 0)
        m_rowsHeld = served.heldBytes;
    write(served);
    restartIdleTimer();
    processInput();
}

// Sends with one system call when Qt holds nothing unsent: Qt's own write turns the
// socket's write notification on and off again for each answer, every time a wake-up of
// the event loop (three system calls more per request). What the kernel does not take
// now goes to Qt, which sends it as the client reads; so does everything on TLS.
void ClientSession::sendFrame(const QByteArray& frame)
{
    if (m_plainTcp && m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t sent = ::send(int(m_socket->socketDescriptor()), frame.constData(), size_t(frame.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == frame.size())
            return;
        if (sent > 0) {
            m_socket->write(frame.constData() + sent, frame.size() - sent);
            return;
        }
        // Nothing taken (a full buffer, or a failure that Qt's write then finds and reports)
    }
    m_socket->write(frame);
}

void ClientSession::restartIdleTimer()
{
    if (m_limits.idleTimeoutMs > 0)
        m_idleTimer.start(m_limits.idleTimeoutMs);
}

void ClientSession::greet(const Request& request)
{
    if (request.op != Op::Hello) {
        refuse(BadRequest, u"Ungültige Anfrage: zuerst hello senden"_s, u"\"%1\" before hello"_s.arg(opName(request.op)));
        return;
    }
    if (request.version != Version) {
        refuse(VersionMismatch,
               u"Protokollversion %1 wird nicht unterstützt (korvexd spricht Version %2)"_s.arg(request.version).arg(Version),
               u"protocol version %1"_s.arg(request.version));
        return;
    }
    std::unique_ptr<ServiceSession> serviceSession;
    try {
        if (!m_service.hasNamespace(request.nameSpace)) {
            refuse(UnknownNamespace, u"Unbekannter Namensraum \"%1\""_s.arg(request.nameSpace),
                   u"unknown namespace \"%1\""_s.arg(request.nameSpace));
            return;
        }
        serviceSession = m_service.openSession(request.nameSpace);
    } catch (const ServiceError& e) {
        refuse(e.number(), e.description(), u"session not opened: "_s + e.description());
        return;
    } catch (const std::exception& e) {
        refuse(InternalError, u"Interner Serverfehler"_s, u"session not opened: "_s + QString::fromUtf8(e.what()));
        return;
    }
    if (!serviceSession) {
        refuse(InternalError, u"Interner Serverfehler"_s, u"service opened no session"_s);
        return;
    }
    if (!m_slots.take()) {
        serviceSession.reset();
        refuse(TooManySessions,
               u"Der Server bedient schon %1 Sitzungen; bitte später noch einmal versuchen"_s.arg(m_slots.max),
               u"already %1 sessions"_s.arg(m_slots.max));
        return;
    }
    m_holdsSlot = true;
    m_nameSpace = request.nameSpace;
    m_dispatcher = std::make_shared<RequestDispatcher>(std::move(serviceSession), m_limits.maxHandles,
                                                       m_socket->peerAddress().toString());
    m_state = State::Ready;
    m_handshakeTimer.stop();
    m_reader.setMaxBody(m_limits.maxRequestBody);
    restartIdleTimer();
    send(Answer::hello(Version, u"korvexd "_s + QCoreApplication::applicationVersion()));
    emit greeted(m_id);
}

// An answer the session gives itself, without the service.
void ClientSession::answer(const Request& request, const Answer& answer)
{
    write(serveAnswer(request.op, answer));
}

void ClientSession::write(const ServedAnswer& served)
{
    for (const QString& error : served.errors)
        logError(error);
    sendFrame(served.frame);
}

void ClientSession::send(const Answer& answer)
{
    QString untravellable;
    const QByteArray frame = answerFrame(answer, &untravellable);
    if (!untravellable.isEmpty())
        logError(untravellable);
    sendFrame(frame);
}

// The hello was refused: the client gets the reason as the hello's answer, then the
// connection ends.
void ClientSession::refuse(int number, const QString& description, const QString& reason)
{
    logError(u"refused: "_s + reason);
    send(Answer::error(number, description));
    close(u"refused: "_s + reason);
}

// The byte stream cannot be trusted any more: log why, tell the client if it still
// listens, and end this session only.
void ClientSession::violation(const QString& reason)
{
    logError(reason);
    send(Answer::error(BadRequest, u"Protokollfehler: "_s + reason));
    close(u"protocol violation: "_s + reason);
}

void ClientSession::close(const QString& reason)
{
    if (m_state == State::Closing || m_state == State::Closed)
        return;
    m_state = State::Closing;
    m_endReason = reason;
    m_handshakeTimer.stop();
    m_idleTimer.stop();
    m_frameTimer.stop();
    release();
    m_socket->disconnectFromHost(); // sends what is pending first
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
    else
        m_graceTimer.start(m_limits.closeGraceMs);
}

void ClientSession::shutDown(const QString& reason)
{
    if (m_state == State::Closed)
        return;
    if (m_state != State::Closing)
        m_endReason = reason;
    m_state = State::Closed;
    m_handshakeTimer.stop();
    m_idleTimer.stop();
    m_frameTimer.stop();
    m_graceTimer.stop();
    release();
    m_socket->flush();
    m_socket->abort();
    m_account.set(0);
    logEnd();
}

// The service session and its handles go with the last holder of the dispatcher: here,
// or the worker running a request of this session when it finishes (its answer is
// dropped).
void ClientSession::release()
{
    m_dispatcher.reset();
    m_rowsHeld = 0;
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_slots.giveBack();
    }
}

void ClientSession::finish()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_graceTimer.stop();
    m_account.set(0);
    logEnd();
    emit finished(m_id);
}

void ClientSession::logEnd()
{
    const QString where = m_nameSpace.isEmpty() ? QString() : u" in "_s + m_nameSpace;
    const QString errors = m_errors > kLoggedErrorsPerSession ? u" and %1 errors"_s.arg(m_errors) : QString();
    m_log(u"session %1 ended after %2 requests%3%4: %5"_s.arg(m_id).arg(m_requests).arg(errors, where, logSafe(m_endReason)));
}

void ClientSession::onDisconnected()
{
    if (m_state == State::AwaitingHello || m_state == State::Ready) {
        m_endReason = u"client closed the connection"_s;
        m_handshakeTimer.stop();
        m_idleTimer.stop();
        m_frameTimer.stop();
        release();
    }
    finish();
}

void ClientSession::logError(const QString& text)
{
    ++m_errors;
    if (m_errors <= kLoggedErrorsPerSession)
        m_log(u"session %1 error: %2"_s.arg(m_id).arg(logSafe(text)));
    if (m_errors == kLoggedErrorsPerSession)
        m_log(u"session %1: further errors are only counted (in the line of its end)"_s.arg(m_id));
}

} // namespace korvexd
