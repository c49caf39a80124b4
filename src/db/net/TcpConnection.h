#pragma once

#include "ConnectionString.h"

#include "protocol/Answer.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

namespace korvex {

// Time limits of the TCP client, in milliseconds.
struct TcpTimeouts {
    int connectMs = 5000; // reaching the server, and again its answer to the hello
    int callMs = 30000;   // the answer to any other request
};

// TLS of the client. Off: plain TCP. On: the server's certificate must be valid for the
// host by the system's trust store, or, when a pinned certificate is named, be exactly
// that certificate (and nothing else is accepted then).
struct TcpTls {
    bool enabled = false;
    QString pinnedCertificatePath; // PEM file
};

// One connection to korvexd, which is one server session. Every request waits for its
// answer synchronously, but never longer than the time limit: a dead or silent server
// raises KorvexError (Timeout, ConnectionLost, ProtocolViolation) and the connection is
// dropped, so a late answer can never be taken for the answer to a later request.
class TcpConnection final {
    Q_DECLARE_TR_FUNCTIONS(TcpConnection)

public:
    explicit TcpConnection(const TcpTimeouts& timeouts, const TcpTls& tls = {});
    ~TcpConnection();
    Q_DISABLE_COPY_MOVE(TcpConnection)

    // Connects and says hello. False when the server cannot be reached or does not
    // answer like korvexd in time (*error says why); throws KorvexError with the
    // server's number when it refuses the hello (unknown namespace, wrong version,
    // too many sessions). With TLS it throws KorvexError::TlsRejected when the server is
    // reached but its certificate is refused or the handshake fails; without, it throws
    // KorvexError::TlsRequired when the server closes on the hello and speaks TLS:
    // retrying cannot help either.
    //
    // stillWanted (may be empty): while open() waits, it runs the event loop and asks
    // stillWanted about every 50 ms; when that answers false, open() gives up at once
    // and answers false. Without it, open() blocks.
    bool open(const ConnectionTarget& target, QString* error, const std::function<bool()>& stillWanted = {});

    // False once closed by either side; notices a close by the server that happened
    // while the connection was idle.
    bool isOpen();
    void close();

    // Sends the request and returns the successful answer; an error answer is thrown
    // as KorvexError(number, description) and leaves the connection usable.
    protocol::Answer call(const protocol::Request& request);

    // Requests sent on this connection so far (the hello included): its round trips.
    qint64 requestCount() const { return m_requests; }

private:
    // What open() waits for.
    enum class Until { Connected, Encrypted, Bytes };

    protocol::Answer exchange(const protocol::Request& request, int timeoutMs);
    QByteArray readFrame(int timeoutMs);
    [[noreturn]] void drop(int number, const QString& description);
    bool connectEncrypted(const ConnectionTarget& target, QString* error);
    // Waits up to timeoutMs until socket reached what; false when it did not (or the
    // wait was given up: m_givenUp).
    bool waitFor(QTcpSocket& socket, Until what, int timeoutMs);
    // Whether a server that closed on the hello speaks TLS (a handshake of its own).
    bool speaksTls(const ConnectionTarget& target);

    const TcpTimeouts m_timeouts;
    const TcpTls m_tls;
    std::unique_ptr<QTcpSocket> m_socket; // a QSslSocket with TLS
    protocol::FrameReader m_reader;
    qint64 m_requests = 0;
    std::function<bool()> m_stillWanted; // while open() runs
    bool m_givenUp = false;
};

} // namespace korvex
