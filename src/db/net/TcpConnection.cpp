#include "TcpConnection.h"

#include "db/core/KorvexError.h"
#include "protocol/Protocol.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;
using namespace korvex::protocol;

namespace korvex {

namespace {

constexpr qint64 readChunk = 1024 * 1024;

// A plain connection has no use for TLS: a QSslSocket would load the TLS backend, OpenSSL
// and the system's certificates at the program's start, tens of milliseconds.
std::unique_ptr<QTcpSocket> makeSocket(bool tls)
{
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

bool TcpConnection::connectEncrypted(const ConnectionTarget& target, QString* error)
{
    const auto rejected = [&](const QString& why) {
        m_socket->abort();
        throw KorvexError(KorvexError::TlsRejected,
                          u"Verschlüsselte Verbindung zu Server %1 Port %2 abgelehnt: %3"_s.arg(target.host).arg(target.port).arg(why));
    };
    auto& socket = static_cast<QSslSocket&>(*m_socket); // made as one for TLS
    std::optional<QSslCertificate> pinned;
    if (!m_tls.pinnedCertificatePath.isEmpty()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_tls.pinnedCertificatePath, QSsl::Pem);
        if (certificates.size() != 1)
            rejected(u"das hinterlegte Zertifikat %1 ist nicht lesbar"_s.arg(m_tls.pinnedCertificatePath));
        pinned = certificates.first();
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    socket.setSslConfiguration(configuration);
    QStringList problems;
    // A pinned certificate replaces the trust store: exactly that one is accepted, even
    // if it is self-signed or names another host; any other is refused.
    const QMetaObject::Connection check = QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError>& errors) {
        if (pinned && socket.peerCertificate() == *pinned) {
            socket.ignoreSslErrors();
            return;
        }
        for (const QSslError& e : errors)
            problems.append(e.errorString());
    });
    socket.connectToHostEncrypted(target.host, target.port);
    const bool reached = m_socket->waitForConnected(m_timeouts.connectMs);
    const bool encrypted = reached && socket.waitForEncrypted(m_timeouts.connectMs);
    QObject::disconnect(check);
    if (!reached) {
        *error = u"Server %1 Port %2 nicht erreichbar: %3"_s.arg(target.host).arg(target.port).arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    if (pinned && encrypted && socket.peerCertificate() != *pinned)
        problems.append(u"der Server zeigt ein anderes Zertifikat als das hinterlegte"_s);
    if (!problems.isEmpty())
        rejected(u"das Zertifikat des Servers wird nicht anerkannt (%1)"_s.arg(problems.join(u"; "_s)));
    if (!encrypted && m_socket->error() == QAbstractSocket::SslHandshakeFailedError)
        rejected(m_socket->errorString());
    if (!encrypted) {
        // Silent or gone before the handshake ended: like a server that does not answer.
        *error = u"Server %1 Port %2 antwortet nicht verschlüsselt: %3"_s.arg(target.host).arg(target.port).arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    return true;
}

bool TcpConnection::open(const ConnectionTarget& target, QString* error)
{
    if (m_tls.enabled) {
        if (!connectEncrypted(target, error))
            return false;
    } else {
        m_socket->connectToHost(target.host, target.port);
    }
    if (!m_socket->waitForConnected(m_timeouts.connectMs)) {
        *error = u"Server %1 Port %2 nicht erreichbar: %3"_s.arg(target.host).arg(target.port).arg(m_socket->errorString());
        m_socket->abort();
        return false;
    }
    // One small request, one small answer: do not let Nagle hold them back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    Answer answer;
    try {
        answer = exchange(Request::hello(target.nameSpace, Version), m_timeouts.connectMs);
    } catch (const KorvexError& e) {
        // No answer, or none that korvexd would give: the server is not usable there.
        *error = e.description();
        return false;
    }
    if (!answer.ok()) {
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
    if (m_socket->bytesAvailable() > 0 || m_reader.buffered() > 0)
        m_socket->abort();
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TcpConnection::close()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    }
    m_reader = FrameReader(MaxAnswerBody);
}

Answer TcpConnection::call(const Request& request)
{
    const Answer answer = exchange(request, m_timeouts.callMs);
    if (!answer.ok())
        throw KorvexError(int(answer.errorNumber), answer.description);
    return answer;
}

Answer TcpConnection::exchange(const Request& request, int timeoutMs)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw KorvexError(KorvexError::NotConnected, u"Keine Verbindung zum Server"_s);
    ++m_requests;
    QString badValue;
    const auto body = encodeRequest(request, &badValue);
    if (!body) {
        throw KorvexError(KorvexError::ProtocolViolation,
                          u"Ein Wert vom Typ %1 kann nicht zum Server übertragen werden"_s.arg(badValue));
    }
    m_socket->write(encodeFrame(*body));
    m_socket->flush();

    QString reason;
    const auto answer = decodeAnswer(readFrame(timeoutMs), request.op, &reason);
    if (!answer)
        drop(KorvexError::ProtocolViolation, u"Ungültige Antwort des Servers: "_s + reason);
    return *answer;
}

QByteArray TcpConnection::readFrame(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray body;
    for (;;) {
        switch (m_reader.next(&body)) {
        case FrameReader::Result::Frame:
            return body;
        case FrameReader::Result::Oversized:
            drop(KorvexError::ProtocolViolation,
                 u"Antwort des Servers zu groß (%1 Bytes angekündigt)"_s.arg(m_reader.announcedLength()));
        case FrameReader::Result::NeedMore:
            break;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_reader.append(m_socket->read(readChunk));
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            drop(KorvexError::ConnectionLost, u"Verbindung zum Server verloren"_s);
        if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            if (m_socket->bytesAvailable() > 0)
                continue;
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                drop(KorvexError::ConnectionLost, u"Verbindung zum Server verloren"_s);
            if (deadline.hasExpired()) {
                drop(KorvexError::Timeout,
                     u"Der Server hat nicht innerhalb von %1 ms geantwortet"_s.arg(timeoutMs));
            }
        }
    }
}

void TcpConnection::drop(int number, const QString& description)
{
    m_socket->abort();
    m_reader = FrameReader(MaxAnswerBody);
    throw KorvexError(number, description);
}

} // namespace korvex
