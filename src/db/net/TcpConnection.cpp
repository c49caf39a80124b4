/*
 * Holds one TCP or TLS socket to the server and runs blocking request-answer exchanges on it:
 * open() connects, through connectEncrypted() when TLS is on, sends a hello and checks its answer;
 * call() and exchange() write one encoded frame and read one back through the FrameReader. While
 * open() runs, a stillWanted callback makes every wait run an event loop that polls it, and once
 * it says no, m_givenUp turns the failed wait into a cancellation. drop() aborts the socket,
 * resets the reader and throws, so a failed read leaves the connection closed with no partial
 * frame kept.
 */
#include "TcpConnection.h"

#include "db/core/KorvexError.h"
#include "protocol/Protocol.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace korvex::protocol;

namespace korvex {

namespace {

// At most this much is read at a time, and the socket's own buffer is held to the same size.
constexpr qint64 readChunk = 1024 * 1024;
constexpr int StillWantedEveryMs = 50;

QString givenUp()
{
    return TcpConnection::tr("Verbindungsaufbau abgebrochen");
}

// A plain connection has no use for TLS: a QSslSocket would load the TLS backend, OpenSSL
// and the system's certificates at the program's start, tens of milliseconds.
std::unique_ptr<QTcpSocket> makeSocket(bool tls)
{
    // connectEncrypted() casts the socket back to QSslSocket, which holds only because of this
    // choice.
    if (tls)
        return std::make_unique<QSslSocket>();
    return std::make_unique<QTcpSocket>();
}

} // namespace

TcpConnection::TcpConnection(const TcpTimeouts& timeouts, const TcpTls& tls)
    : m_timeouts(timeouts)
    , m_tls(tls)
    , m_socket(makeSocket(tls.enabled))
    , m_reader(MaxAnswerBody)
{
    m_socket->setReadBufferSize(readChunk);
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::waitFor(QTcpSocket& socket, Until what, int timeoutMs)
{
    auto* tls = qobject_cast<QSslSocket*>(&socket);
    // Whether the goal is met now; checked again after the wait, whatever ended it.
    const auto reached = [&] {
        switch (what) {
        case Until::Connected:
            return socket.state() == QAbstractSocket::ConnectedState;
        case Until::Encrypted:
            return tls && tls->isEncrypted();
        case Until::Bytes:
            return socket.bytesAvailable() > 0;
        }
        return false;
    };
    // Without a callback the socket's own blocking waits do the job.
    if (!m_stillWanted) {
        switch (what) {
        case Until::Connected:
            return socket.waitForConnected(timeoutMs);
        case Until::Encrypted:
            return tls && tls->waitForEncrypted(timeoutMs);
        case Until::Bytes:
            return socket.waitForReadyRead(timeoutMs);
        }
    }
    // Driven by the event loop: the blocking waits would let no window event run, and a
    // connect they cut short for a look at stillWanted would be aborted.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    const auto check = [&] {
        // Ends on success, on the deadline, or on a socket that closed, e.g. after a refused
        // connect or an error.
        if (reached() || deadline.hasExpired() || socket.state() == QAbstractSocket::UnconnectedState)
            loop.quit();
    };
    QTimer tick;
    // Every 50 ms the callback is asked; a no ends the wait as given up.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!m_stillWanted()) {
            m_givenUp = true;
            loop.quit();
            return;
        }
        check();
    });
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &loop, check);
    QObject::connect(&socket, &QIODevice::readyRead, &loop, check);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, check);
    if (tls)
        QObject::connect(tls, &QSslSocket::encrypted, &loop, check);
    tick.start(StillWantedEveryMs);
    // A goal already met, or a socket already closed, returns without waiting for a tick.
    if (!reached() && socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    // A wait given up fails even if the goal was reached in the same moment.
    return reached() && !m_givenUp;
}

bool TcpConnection::connectEncrypted(const ConnectionTarget& target, QString* error)
{
    const auto rejected = [&](const QString& why) {
        m_socket->abort();
        throw KorvexError(KorvexError::TlsRejected, tr("Verschlüsselte Verbindung zu Server %1 Port %2 abgelehnt: %3")
                                                        .arg(target.host)
                                                        .arg(target.port)
                                                        .arg(why));
    };
    auto& socket = static_cast<QSslSocket&>(*m_socket); // made as one for TLS
    std::optional<QSslCertificate> pinned;
    if (!m_tls.pinnedCertificatePath.isEmpty()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_tls.pinnedCertificatePath, QSsl::Pem);
        // The file must yield exactly one PEM certificate; none or several refuse the connection.
        if (certificates.size() != 1)
            rejected(tr("das hinterlegte Zertifikat %1 ist nicht lesbar").arg(m_tls.pinnedCertificatePath));
        pinned = certificates.first();
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Protocols older than TLS 1.2 are refused whatever the default configuration allows.
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    socket.setSslConfiguration(configuration);
    QStringList problems;
    // A pinned certificate replaces the trust store: exactly that one is accepted, even
    // if it is self-signed or names another host; any other is refused.
    const QMetaObject::Connection check = QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError>& errors) {
        // With a pin, the errors are ignored only for that exact certificate; otherwise they are
        // collected and the handshake fails.
        if (pinned && socket.peerCertificate() == *pinned) {
            socket.ignoreSslErrors();
            return;
        }
        for (const QSslError& e : errors)
            problems.append(e.errorString());
    });
    socket.connectToHostEncrypted(target.host, target.port);
    const bool reached = waitFor(socket, Until::Connected, m_timeouts.connectMs);
    // Each step gets the full connect timeout, so the whole can take up to twice connectMs.
    const bool encrypted = reached && waitFor(socket, Until::Encrypted, m_timeouts.connectMs);
    // The handler captures locals of this call, so it is disconnected before they go out of scope.
    QObject::disconnect(check);
    if (m_givenUp) {
        *error = givenUp();
        m_socket->abort();
        return false;
    }
    if (!reached) {
        *error = tr("Server %1 Port %2 nicht erreichbar: %3")
                     .arg(target.host)
                     .arg(target.port)
                     .arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    // Also catches a certificate the system accepts that is not the pinned one, which raises no
    // sslErrors.
    if (pinned && encrypted && socket.peerCertificate() != *pinned)
        problems.append(tr("der Server zeigt ein anderes Zertifikat als das hinterlegte"));
    if (!problems.isEmpty())
        rejected(tr("das Zertifikat des Servers wird nicht anerkannt (%1)").arg(problems.join(u"; "_s)));
    // A failed handshake is a refusal and thrown; a server that went silent is reported as not
    // answering.
    if (!encrypted && m_socket->error() == QAbstractSocket::SslHandshakeFailedError)
        rejected(m_socket->errorString());
    if (!encrypted) {
        // Silent or gone before the handshake ended: like a server that does not answer.
        *error = tr("Server %1 Port %2 antwortet nicht verschlüsselt: %3")
                     .arg(target.host)
                     .arg(target.port)
                     .arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    return true;
}

bool TcpConnection::speaksTls(const ConnectionTarget& target)
{
    // A separate socket: m_socket stays as the failed hello left it.
    QSslSocket probe;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Only asks whether a TLS server answers; nothing travels over this connection.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    probe.setSslConfiguration(configuration);
    probe.connectToHostEncrypted(target.host, target.port);
    // These waits use m_stillWanted too, so giving up also ends the probe.
    const bool encrypted = waitFor(probe, Until::Connected, m_timeouts.connectMs)
        && waitFor(probe, Until::Encrypted, m_timeouts.connectMs);
    probe.abort();
    return encrypted;
}

bool TcpConnection::open(const ConnectionTarget& target, QString* error, const std::function<bool()>& stillWanted)
{
    m_stillWanted = stillWanted;
    m_givenUp = false;
    // Clears the callback on every exit, throws included, so later waits block as usual.
    const auto done = qScopeGuard([this] { m_stillWanted = {}; });
    if (m_tls.enabled) {
        if (!connectEncrypted(target, error))
            return false;
    } else {
        m_socket->connectToHost(target.host, target.port);
    }
    // On the TLS path the socket is connected already, so this returns at once.
    if (!waitFor(*m_socket, Until::Connected, m_timeouts.connectMs)) {
        *error = m_givenUp ? givenUp()
                           : tr("Server %1 Port %2 nicht erreichbar: %3")
                                 .arg(target.host)
                                 .arg(target.port)
                                 .arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    // One small request, one small answer: do not let Nagle hold them back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    Answer answer;
    try {
        // The hello gets the connect timeout, not the call timeout.
        answer = exchange(Request::hello(target.nameSpace, Version), m_timeouts.connectMs);
    } catch (const KorvexError& e) {
        // A TLS server closes at once on the plain hello, without a word: ask it for a
        // handshake to tell the user what it wants.
        if (!m_tls.enabled && !m_givenUp && e.number() == KorvexError::ConnectionLost && speaksTls(target)) {
            throw KorvexError(KorvexError::TlsRequired,
                              tr("Der Server %1 Port %2 verlangt eine verschlüsselte Verbindung (TLS). "
                                 "Bitte im Anmeldeprofil TLS=1 oder TLSZertifikat=Pfad des Zertifikats eintragen.")
                                  .arg(target.host)
                                  .arg(target.port));
        }
        // No answer, or none that korvexd would give: the server is not usable there.
        *error = e.description();
        // Any other failure of the hello comes back as an error text rather than an exception.
        return false;
    }
    if (!answer.ok()) {
        // An error answer closes the connection before it is thrown.
        close();
        throw KorvexError(int(answer.errorNumber), answer.description);
    }
    return true;
}

bool TcpConnection::isOpen()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Between requests the server sends nothing; a zero wait processes a pending close.
    // Anything else it sent unasked (its reason before closing) ends the connection too.
    m_socket->waitForReadyRead(0);
    // Bytes the reader still holds, which no request asked for, end it as well.
    if (m_socket->bytesAvailable() > 0 || m_reader.buffered() > 0)
        m_socket->abort();
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TcpConnection::close()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        // disconnectFromHost may close at once when nothing waits to be written; otherwise abort
        // ends it without waiting.
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    }
    // A fresh reader drops any half-read frame, so a reopened connection starts clean.
    m_reader = FrameReader(MaxAnswerBody);
}

Answer TcpConnection::call(const Request& request)
{
    // Unlike exchange(), error answers become exceptions here.
    const Answer answer = exchange(request, m_timeouts.callMs);
    if (!answer.ok())
        throw KorvexError(int(answer.errorNumber), answer.description);
    return answer;
}

Answer TcpConnection::exchange(const Request& request, int timeoutMs)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw KorvexError(KorvexError::NotConnected, tr("Keine Verbindung zum Server"));
    // Counted before encoding, so a request that fails to encode counts too.
    ++m_requests;
    QString badValue;
    // badValue receives the type of the value that cannot be encoded.
    const auto body = encodeRequest(request, &badValue);
    if (!body) {
        throw KorvexError(KorvexError::ProtocolViolation,
                          tr("Ein Wert vom Typ %1 kann nicht zum Server übertragen werden").arg(badValue));
    }
    m_socket->write(encodeFrame(*body));
    // flush hands the frame to the operating system now rather than when the event loop next runs.
    m_socket->flush();

    QString reason;
    // The answer is decoded against the request's operation; a malformed one aborts the
    // connection, since the position in the byte stream is no longer known.
    const auto answer = decodeAnswer(readFrame(timeoutMs), request.op, &reason);
    if (!answer)
        drop(KorvexError::ProtocolViolation, tr("Ungültige Antwort des Servers: %1").arg(reason));
    return *answer;
}

QByteArray TcpConnection::readFrame(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray body;
    for (;;) {
        // The reader is asked first: an earlier read may already hold the whole frame.
        switch (m_reader.next(&body)) {
        case FrameReader::Result::Frame:
            return body;
        case FrameReader::Result::Oversized:
            // drop() throws, so this case never falls through.
            drop(KorvexError::ProtocolViolation,
                 tr("Antwort des Servers zu groß (%1 Bytes angekündigt)").arg(m_reader.announcedLength()));
        case FrameReader::Result::NeedMore:
            break;
        }
        if (m_socket->bytesAvailable() > 0) {
            // At most readChunk a round, then the reader is asked again.
            m_reader.append(m_socket->read(readChunk));
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            drop(KorvexError::ConnectionLost, tr("Verbindung zum Server verloren"));
        // Waits only for the time left, so all rounds together keep to timeoutMs.
        if (deadline.hasExpired() || !waitFor(*m_socket, Until::Bytes, int(deadline.remainingTime()))) {
            // The order decides the error: given up before late bytes, lost before timed out; a
            // wait that ended early for another reason just loops.
            if (m_givenUp)
                drop(KorvexError::NotConnected, givenUp());
            if (m_socket->bytesAvailable() > 0)
                continue;
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                drop(KorvexError::ConnectionLost, tr("Verbindung zum Server verloren"));
            if (deadline.hasExpired()) {
                drop(KorvexError::Timeout, tr("Der Server hat nicht innerhalb von %1 ms geantwortet").arg(timeoutMs));
            }
        }
    }
}

void TcpConnection::drop(int number, const QString& description)
{
    // abort discards what is unsent or unread, and the new reader drops any partial frame, so
    // nothing of this exchange reaches a later one.
    m_socket->abort();
    m_reader = FrameReader(MaxAnswerBody);
    throw KorvexError(number, description);
}

} // namespace korvex
