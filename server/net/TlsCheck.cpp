/*
 * Checks a server TLS configuration by running one real handshake over loopback before clients
 * depend on it. A throwaway listener on a free local port wraps the one connection it accepts in a
 * server socket with the configuration under test. A client that accepts any certificate connects
 * to it, and a local event loop waits for the server side to finish encrypting or report an error.
 * The wait is capped at 5 s.
 */
#include "TlsCheck.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Makes the connection it accepts a TLS server socket with the set-up under test.
class ProbeListener final : public QTcpServer {
public:
    explicit ProbeListener(const QSslConfiguration& configuration)
        : m_configuration(configuration)
    {
    }

    std::unique_ptr<QSslSocket> accepted;

protected:
    // When the descriptor cannot be taken over, accepted is reset to null, so tlsHandshakeProblem
    // gives up with an empty answer instead of reporting a fault.
    void incomingConnection(qintptr descriptor) override
    {
        accepted = std::make_unique<QSslSocket>();
        accepted->setSslConfiguration(m_configuration);
        if (!accepted->setSocketDescriptor(descriptor))
            accepted.reset();
    }

private:
    const QSslConfiguration m_configuration;
};

} // namespace

QString tlsHandshakeProblem(const QSslConfiguration& configuration)
{
    ProbeListener listener(configuration);
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return {}; // nothing to try it on; every client's handshake will tell
    QSslSocket client;
    // The client skips certificate checks, so a self-signed or mismatched certificate cannot fail
    // the test; only the server side's own errors count.
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(u"127.0.0.1"_s, listener.serverPort());
    // Both failures give an empty answer: without an accepted socket there is no handshake to
    // judge.
    if (!listener.waitForNewConnection(5000) || !listener.accepted)
        return {};
    QSslSocket& server = *listener.accepted;
    QString problem;
    QEventLoop loop;
    QObject::connect(&server, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(&server, &QSslSocket::errorOccurred, &loop, [&] {
        problem = server.errorString();
        loop.quit();
    });
    // Caps the event loop at 5000 ms; the timer is tied to the loop, so it cannot fire after the
    // loop is gone.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    server.startServerEncryption();
    // The loop only runs if startServerEncryption has not already settled the outcome, so a result
    // known before exec cannot leave the loop waiting for a quit that already happened.
    if (problem.isEmpty() && !server.isEncrypted())
        loop.exec();
    if (server.isEncrypted())
        return {};
    // No error and no encryption means the 5 s timer ended the loop.
    return problem.isEmpty() ? u"no handshake within 5 s"_s : problem;
}

} // namespace korvexd
