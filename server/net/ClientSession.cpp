#include "ClientSession.h"

#include "Admission.h"
#include "BurstLog.h"
#include "NetworkLoop.h"
#include "WorkerPool.h"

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

// Frames one session answers on its thread (quick requests, refusals, bad requests) in a
// turn before the others get theirs: a client that pipelines thousands of them must not
// make every other session wait. Slow requests take turns in the workers' queue.
constexpr int kRequestsPerTurn = 64;

// After a password check was refused without being made (5017: the checks are all busy, or
// the client must wait after failures), the session's next request is read this much
// later. The refusal itself goes out at once, but a guesser that asks again at once would
// turn the cheap refusals into a flood that holds up every session of its thread.
constexpr int kPauseAfterRefusedCheckMs = 250;

// Errors one session logs line by line; beyond them it counts them only, so a client
// sending bad requests in a loop cannot fill the disk with log lines.
constexpr qint64 kLoggedErrorsPerSession = 20;

QString pushedOutText()
{
    return u"Verbindung beendet: zu viele Verbindungen ohne Anmeldung; bitte noch einmal verbinden"_s;
}

// "10 s", "200 ms": how a time limit reads in a protocol error.
QString duration(int ms)
{
    return ms % 1000 == 0 ? u"%1 s"_s.arg(ms / 1000) : u"%1 ms"_s.arg(ms);
}

} // namespace

ClientSession::ClientSession(quint64 id, std::unique_ptr<QTcpSocket> socket, const SessionShared& shared,
                             NetworkLoop& loop)
    : m_id(id)
    , m_socket(socket.release())
    , m_tls(qobject_cast<QSslSocket*>(m_socket))
    , m_shared(shared)
    , m_limits(shared.limits)
    , m_loop(loop)
    , m_account(shared.budget)
    , m_peer(m_socket->peerAddress().toString() + u':' + QString::number(m_socket->peerPort()))
    , m_reader(shared.limits.maxHandshakeBody)
{
    m_socket->setParent(this);
    // Qt stops reading from the kernel once this much waits unread, so a flooding
    // client is slowed by TCP itself instead of filling our memory.
    m_socket->setReadBufferSize(m_limits.readChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientSession::processInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ClientSession::processInput);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientSession::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ClientSession::onSocketError);

    // The documented limits end a session once they are over, not up to 5 % before, as
    // Qt's default coarse timers may.
    for (QTimer* limit : {&m_handshakeTimer, &m_frameTimer, &m_idleTimer})
        limit->setTimerType(Qt::PreciseTimer);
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
        // The timer runs from the first request of a quiet spell; later ones only moved
        // m_lastRequest, so it may have fired early.
        const qint64 quiet = m_lastRequest.elapsed();
        if (quiet < m_limits.idleTimeoutMs) {
            m_idleTimer.start(int(m_limits.idleTimeoutMs - quiet));
            return;
        }
        close(u"idle for %1 s"_s.arg(m_limits.idleTimeoutMs / 1000));
    });

    m_checkPause.setSingleShot(true);
    connect(&m_checkPause, &QTimer::timeout, this, &ClientSession::processInput);

    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        m_socket->abort();
        finish();
    });

    log(u"session %1 started from %2"_s.arg(m_id).arg(m_peer));
    // The handshake (if any) and the hello time limit count from here, the moment the
    // loop took the connection, just after it was accepted.
    if (m_tls)
        m_tls->startServerEncryption();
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
        const bool paused = m_running || m_checkPause.isActive() || holdingBack();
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
    dispatch(request);
}

// Where the request runs, its dispatcher says. A quick one is answered here, which saves
// two thread hand-offs, the larger part of a short request's time; a slow one takes the
// dispatcher along, and the session waits for both to come back.
void ClientSession::dispatch(const Request& request)
{
    const Lane lane = m_dispatcher->laneOf(request);
    if (lane == Lane::NetworkThread) {
        write(m_dispatcher->serve(request));
        return;
    }
    WorkerPool& pool = lane == Lane::PasswordCheck ? m_shared.passwordChecks : m_shared.workers;
    RequestJob job{&m_loop, m_id, std::move(m_dispatcher), request};
    switch (pool.post(job)) {
    case WorkerPool::Posted::Queued:
        // A running request is no idleness; the time counts again from its answer.
        m_idleTimer.stop();
        m_running = true;
        return;
    case WorkerPool::Posted::Full: // only the password checks' lane has a limit
        m_dispatcher = std::move(job.dispatcher);
        answer(request, Answer::error(TooManyAttempts,
                                      u"Zu viele Anmeldungen gleichzeitig; bitte gleich noch einmal versuchen"_s));
        return;
    case WorkerPool::Posted::Closed:
        m_dispatcher = std::move(job.dispatcher);
        close(u"server stopping"_s);
        return;
    }
}

void ClientSession::answered(const ServedAnswer& served, std::unique_ptr<RequestDispatcher> dispatcher)
{
    if (!m_running || m_state != State::Ready)
        return; // the session is ending: nobody waits for the answer, and the dispatcher goes
    m_running = false;
    m_dispatcher = std::move(dispatcher);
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
    if (!m_tls && m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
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

// The idle time counts from now. Restarting a Qt timer takes the event dispatcher's timer
// list apart and together again (a cost that grows with the sessions of the thread), so a
// running timer stays as it is and checks the time of the last request when it fires.
void ClientSession::restartIdleTimer()
{
    if (m_limits.idleTimeoutMs <= 0)
        return;
    m_lastRequest.start();
    if (!m_idleTimer.isActive())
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
        if (!m_shared.service.hasNamespace(request.nameSpace)) {
            refuse(UnknownNamespace, u"Unbekannter Namensraum \"%1\""_s.arg(request.nameSpace),
                   u"unknown namespace \"%1\""_s.arg(request.nameSpace));
            return;
        }
        serviceSession = m_shared.service.openSession(request.nameSpace);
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
    switch (m_shared.admission.greet(m_id)) {
    case Admission::Greeting::Admitted:
        break;
    case Admission::Greeting::SessionsFull: {
        const int max = m_shared.admission.maxSessions();
        refuse(TooManySessions, u"Der Server bedient schon %1 Sitzungen; bitte später noch einmal versuchen"_s.arg(max),
               u"already %1 sessions"_s.arg(max));
        return;
    }
    case Admission::Greeting::PushedOut:
        refuse(TooManySessions, pushedOutText(), u"pushed out of the allowance before its hello"_s);
        return;
    }
    m_holdsSlot = true;
    m_greeted = true;
    m_nameSpace = request.nameSpace;
    m_dispatcher = std::make_unique<RequestDispatcher>(std::move(serviceSession), m_limits.maxHandles,
                                                       m_socket->peerAddress().toString());
    m_state = State::Ready;
    m_handshakeTimer.stop();
    m_reader.setMaxBody(m_limits.maxRequestBody);
    restartIdleTimer();
    send(Answer::hello(Version, u"korvexd "_s + QCoreApplication::applicationVersion()));
}

void ClientSession::pushOut()
{
    if (m_state != State::AwaitingHello)
        return; // past its hello meanwhile, or ending anyway
    logError(u"pushed out: the connections without hello need room"_s);
    send(Answer::error(TooManySessions, pushedOutText()));
    close(u"pushed out of the allowance before its hello"_s);
}

// An answer the session gives itself, without the service.
void ClientSession::answer(const Request& request, const Answer& answer)
{
    write(serveAnswer(request.op, answer));
}

void ClientSession::write(const ServedAnswer& served)
{
    if (served.heldBytes >= 0)
        m_rowsHeld = served.heldBytes;
    if (served.errorNumber == TooManyAttempts)
        m_checkPause.start(kPauseAfterRefusedCheckMs);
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
    m_checkPause.stop();
    release();
    if (m_tls && !m_tls->isEncrypted())
        m_socket->abort(); // no answer can reach a client before its handshake is done
    else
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
    m_checkPause.stop();
    m_graceTimer.stop();
    release();
    m_socket->flush();
    m_socket->abort();
    m_account.set(0);
    logEnd();
}

// The service session and its handles go with the dispatcher: here, or, while a request
// runs elsewhere, when its answer comes back and finds the session ended.
void ClientSession::release()
{
    m_dispatcher.reset();
    m_rowsHeld = 0;
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_shared.admission.releaseSlot();
    }
}

void ClientSession::finish()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_graceTimer.stop();
    m_account.set(0);
    emit finished(m_id); // its loop lets it go (later) and the admission forgets it
    logEnd();
}

void ClientSession::logEnd()
{
    const QString where = m_nameSpace.isEmpty() ? QString() : u" in "_s + m_nameSpace;
    const QString errors = m_errors > kLoggedErrorsPerSession ? u" and %1 errors"_s.arg(m_errors) : QString();
    log(u"session %1 ended after %2 requests%3%4: %5"_s.arg(m_id).arg(m_requests).arg(errors, where, logSafe(m_endReason)));
}

// A reset connection may end without a disconnected signal; a failed TLS handshake ends
// the connection with its reason.
void ClientSession::onSocketError()
{
    if (m_tls && !m_tls->isEncrypted() && m_endReason.isEmpty())
        m_endReason = u"TLS handshake failed: "_s + m_socket->errorString();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        onDisconnected();
}

void ClientSession::onDisconnected()
{
    if (m_state == State::AwaitingHello || m_state == State::Ready) {
        if (m_endReason.isEmpty())
            m_endReason = u"client closed the connection"_s;
        m_handshakeTimer.stop();
        m_idleTimer.stop();
        m_frameTimer.stop();
        m_checkPause.stop();
        release();
    }
    finish();
}

void ClientSession::logError(const QString& text)
{
    ++m_errors;
    if (m_errors <= kLoggedErrorsPerSession)
        log(u"session %1 error: %2"_s.arg(m_id).arg(logSafe(text)));
    if (m_errors == kLoggedErrorsPerSession)
        log(u"session %1: further errors are only counted (in the line of its end)"_s.arg(m_id));
}

// A connection that has not said hello can be opened and dropped at will: what it logs is
// limited per burst (BurstLog). A session past its hello logs every line.
void ClientSession::log(const QString& line)
{
    if (m_greeted)
        m_shared.log(line);
    else
        m_shared.connectionLog.write(line);
}

} // namespace korvexd
